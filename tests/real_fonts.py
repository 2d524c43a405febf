#!/usr/bin/python3
"""Lists and renames every real font of the Debian font packages with the
built glyphtag, and checks each result with readers of its own: fontTools,
FreeType and the OpenType Sanitizer."""

import concurrent.futures
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

GLYPHTAG, FT_NAMES = sys.argv[1], sys.argv[2]
PACKAGES = ["fonts-dejavu-core", "fonts-liberation2", "fonts-noto-core"]
LIMIT = 650000 - 765
NEW_FAMILY = "Glyphtag Renamed"
SELECTED = (1, 2, 4)

# What the PC screen shows for the bytes below 0x20, and for 0x7F.
PICTURES = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642"
            "\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8"
            "\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def shown(units):
    """The text glyphtag shows for a name's UTF-16 code units."""
    out = []
    for u in units[:255]:
        if u < 0x20:
            out.append(PICTURES[u])
        elif u == 0x7F:
            out.append("\u2302")
        elif u < 0x80:
            out.append(chr(u))
        else:
            try:
                ok = len(chr(u).encode("cp437")) == 1
            except (UnicodeEncodeError, ValueError):
                ok = False
            out.append(chr(u) if ok else "?")
    return "".join(out)


def code_units(data):
    return [(data[i] << 8) | data[i + 1] for i in range(0, len(data) - 1, 2)]


def selected_records(font):
    """Index of the last platform 3 / language 0x0409 record of each name ID."""
    chosen = {}
    for i, r in enumerate(font["name"].names):
        if r.platformID == 3 and r.langID == 0x0409 and r.nameID in SELECTED:
            chosen[r.nameID] = i
    return chosen


def font_files():
    files = []
    for package in PACKAGES:
        listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True,
                                 check=True).stdout.split()
        files += sorted(p for p in listing if p.endswith(".ttf") and os.path.isfile(p))
    return files


def word_sum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def ots_accepts(path):
    return subprocess.run(["ots-sanitize", path, os.devnull], capture_output=True).returncode == 0


def run(args, cwd):
    return subprocess.run([GLYPHTAG] + args, cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL)


def check(path):
    """Problems found with one font, as a list of strings."""
    problems = []
    size = os.path.getsize(path)
    with tempfile.TemporaryDirectory() as work:
        listed = run([path], work)
        if size > LIMIT:
            if listed.returncode != 1 or b"Insufficient memory to load the font." not in listed.stderr:
                problems.append("over the limit but not refused")
            return problems

        original = TTFont(path, lazy=True)
        chosen = selected_records(original)
        names = original["name"].names
        expected = {n: shown(code_units(names[i].string)) for n, i in chosen.items()}
        if listed.returncode != 0:
            return ["list mode exit %d: %r" % (listed.returncode, listed.stderr[-200:])]
        lines = listed.stdout.decode("utf-8").split("\r\n")
        want = ["", "File:             " + path.upper(),
                "Font family name: " + expected[1], "Font style name:  " + expected[2],
                "Full font name:   " + expected[4], ""]
        if lines != want:
            problems.append("listing %r, expected %r" % (lines, want))

        out = os.path.join(work, "out.ttf")
        renamed = run([path, out, NEW_FAMILY, "/r"], work)
        if renamed.returncode != 0:
            return problems + ["rename exit %d: %r" % (renamed.returncode, renamed.stderr[-200:])]
        data = open(out, "rb").read()
        if word_sum(data) != 0xB1B0AFBA:
            problems.append("whole-font sum %08x" % word_sum(data))
        try:
            result = TTFont(out, checkChecksums=2)
            result.ensureDecompiled()
        except Exception as e:  # noqa: BLE001 - any refusal is the finding
            return problems + ["fontTools refuses the output: %s" % e]

        style = expected[2]
        full = NEW_FAMILY if style in ("Regular", "Normal") else NEW_FAMILY + " " + style
        new_text = {1: NEW_FAMILY, 2: None, 4: full}
        new_names = result["name"].names
        if len(new_names) != len(names):
            problems.append("record count changed")
        for i, (old, new) in enumerate(zip(names, new_names)):
            key = (old.platformID, old.platEncID, old.langID, old.nameID)
            if key != (new.platformID, new.platEncID, new.langID, new.nameID):
                problems.append("record %d changed identity" % i)
            nid = old.nameID
            if chosen.get(nid) == i and new_text.get(nid) is not None:
                if new.string != new_text[nid].encode("utf-16-be"):
                    problems.append("name %d is %r" % (nid, new.string))
            elif new.string != old.string:
                problems.append("record %d (%r) changed" % (i, key))

        for tag in original.reader.keys():
            before, after = original.reader[tag], result.reader[tag]
            if tag == "head":
                before, after = before[:8] + before[12:], after[:8] + after[12:]
            if tag != "name" and before != after:
                problems.append("table %s changed" % tag)

        ft = subprocess.run([FT_NAMES, out], capture_output=True, text=True)
        if ft.returncode != 0:
            problems.append("FreeType refuses the output")
        else:
            seen = {}
            for line in ft.stdout.split("\n"):
                if line:
                    p, _, lang, nid, hexbytes = line.split()
                    if p == "3" and int(lang) == 0x0409 and int(nid) in SELECTED:
                        seen[int(nid)] = bytes.fromhex(hexbytes).decode("utf-16-be")
            if seen.get(1) != NEW_FAMILY or seen.get(4) != full:
                problems.append("FreeType reads %r" % seen)

        if ots_accepts(path) and not ots_accepts(out):
            problems.append("ots-sanitize refuses the output")

        again = os.path.join(work, "again.ttf")
        if run([out, again, NEW_FAMILY, "/r"], work).returncode != 0 or \
                open(again, "rb").read() != data:
            problems.append("renaming again is not byte-identical")
    return problems


def main():
    files = font_files()
    if len(files) < 250:
        print("expected the font packages to be installed, found %d fonts" % len(files))
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for path, problems in zip(files, pool.map(check, files)):
            if problems:
                failed += 1
                print("FAIL %s" % path)
                for p in problems[:10]:
                    print("     %s" % p)
    print("%d fonts checked, %d failed" % (len(files), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
