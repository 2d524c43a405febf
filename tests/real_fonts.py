#!/usr/bin/python3
"""Lists and renames every real font of the Debian font packages with the
built glyphtag, without and with /a, and checks each result with readers of
its own: fontTools, FreeType, the OpenType Sanitizer and fontconfig."""

import concurrent.futures
import os
import re
import shutil
import struct
import json
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

GLYPHTAG, FT_NAMES = sys.argv[1], sys.argv[2]
PACKAGES = ["fonts-dejavu-core", "fonts-dejavu-extra", "fonts-liberation2", "fonts-noto-core"]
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
        elif u < 0x80 or u in (0xA7, 0xB6):  # the two signs among the pictures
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


# ---------------------------------------------------------------------------
# The family rule of /a, written out again here to check the program by.

RULED = (1, 3, 4, 6, 16, 18, 21)
MAC_ROMAN_VARIANTS = {15, 17, 18, 24, 25, 26, 27, 28, 36, 37, 38, 39, 40}
PS_FORBIDDEN = set("[](){}<>/%")


def text_codec(record):
    """The codec of the records glyphtag rewrites, or None."""
    p, e, l = record.platformID, record.platEncID, record.langID
    if p == 0 or (p == 3 and e in (0, 1, 10)):
        return "utf-16-be"
    if p == 1 and e == 0 and l not in MAC_ROMAN_VARIANTS:
        return "mac_roman"
    return None


def utf16_text(data):
    return data[:len(data) & ~1].decode("utf-16-be", errors="surrogatepass")


def may_be_letter_or_digit(c):
    """An ASCII letter or digit, or any character past ASCII but the blanks,
    signs and punctuation of Latin-1 and General Punctuation, U+3000, U+FEFF."""
    u = ord(c)
    if u < 0x80:
        return c.isascii() and c.isalnum()
    if u <= 0xBF:
        return u in (0xAA, 0xB5, 0xBA)
    return u not in (0xD7, 0xF7, 0x3000, 0xFEFF) and not 0x2000 <= u <= 0x206F


def family_in(data):
    """A record's first 255 code units when they name a family (a letter or a
    digit among them), else ""."""
    family = utf16_text(data)[:255]
    return family if any(may_be_letter_or_digit(c) for c in family) else ""


def old_family(names, chosen):
    family = ""
    for r in names:
        if r.platformID == 3 and r.langID == 0x0409 and r.nameID == 16 and family_in(r.string):
            family = family_in(r.string)
    return family or family_in(names[chosen[1]].string)


def replace_all(text, pairs):
    out, i = [], 0
    while i < len(text):
        for old, new in pairs:
            if old and text.startswith(old, i):
                out.append(new)
                i += len(old)
                break
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def family_rule(record, old, new):
    """(fate, new bytes) of one record: clear, renamed, id, encoding, characters, postscript."""
    if not old:
        return "clear", None
    nid = record.nameID
    joined = old.replace(" ", "") if nid in (3, 6) else ""
    codec = text_codec(record)
    data = record.string
    if codec is None or (codec == "utf-16-be" and len(data) % 2):
        held = False
        for part in (old, joined):
            if part:
                held = held or part.encode("utf-16-be", errors="surrogatepass") in data
                held = held or (part.isascii() and part.encode("ascii") in data)
        if not held:
            return "clear", None
        return ("encoding" if nid in RULED else "id"), None
    text = data.decode(codec, errors="surrogatepass")
    if not ((old and old in text) or (joined and joined in text)):
        return "clear", None
    if nid not in RULED:
        return "id", None
    if nid == 6:
        allowed = "".join(c for c in new if 0x20 < ord(c) < 0x7F and c not in PS_FORBIDDEN)
        if not allowed:
            return "postscript", None
        text = replace_all(text, [(old, allowed), (joined, allowed)])[:63]
    elif nid == 3:
        text = replace_all(text, [(old, new), (joined, new.replace(" ", ""))])
    else:
        text = replace_all(text, [(old, new)])
    try:
        return "renamed", text.encode(codec, errors="surrogatepass")
    except UnicodeEncodeError:
        return "characters", None


def left_line(left):
    total = sum(left.values())
    if total == 0:
        return None
    reasons = [("id", "by name ID"), ("encoding", "by encoding"),
               ("characters", "by a missing character"), ("postscript", "by PostScript rules")]
    why = ", ".join("%d %s" % (left[k], text) for k, text in reasons if left[k])
    return "%d name record%s the old family: %s." % (
        total, " still holds" if total == 1 else "s still hold", why)


def desktop_line(names, fates, selected, old):
    """The line without /a: the first typographic family (ID 16), else the first
    family name (ID 1), not renamed, that still holds the old family."""
    for nid in (16, 1):
        for i, r in enumerate(names):
            if i in selected or r.nameID != nid or fates[i][0] == "clear":
                continue
            codec = text_codec(r)
            try:
                text = r.string.decode(codec) if codec else old
            except UnicodeDecodeError:
                text = old
            units = code_units(text.encode("utf-16-be", errors="surrogatepass"))
            return 'Desktops still list "%s" (name ID %d); /a renames the family.' % (
                shown(units), nid)
    return None


def screen_lines(stderr):
    """What a run wrote to the screen after the banner."""
    lines = stderr.decode("utf-8", errors="replace").replace("\r", "").split("\n")
    return [line for line in lines[4:] if line]


def fc_families(path):
    result = subprocess.run(["fc-query", "-f", "%{family}\n", path], capture_output=True, text=True)
    return None if result.returncode != 0 else result.stdout.strip().split(",")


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


def read_back(original, out, problems):
    """The output as fontTools reads it (None when it refuses it), checked for
    its sums, unchanged tables and records, FreeType and the OpenType
    Sanitizer; the FreeType names of platform 3 / US English by name ID."""
    data = open(out, "rb").read()
    if word_sum(data) != 0xB1B0AFBA:
        problems.append("whole-font sum %08x" % word_sum(data))
    try:
        result = TTFont(out, checkChecksums=2)
        result.ensureDecompiled()
    except Exception as e:  # noqa: BLE001 - any refusal is the finding
        problems.append("fontTools refuses the output: %s" % e)
        return None, {}
    names, new_names = original["name"].names, result["name"].names
    if len(new_names) != len(names):
        problems.append("record count changed")
    for i, (old, new) in enumerate(zip(names, new_names)):
        if (old.platformID, old.platEncID, old.langID, old.nameID) != \
                (new.platformID, new.platEncID, new.langID, new.nameID):
            problems.append("record %d changed identity" % i)
    for tag in original.reader.keys():
        before, after = original.reader[tag], result.reader[tag]
        if tag == "head":
            before, after = before[:8] + before[12:], after[:8] + after[12:]
        if tag != "name" and before != after:
            problems.append("table %s changed" % tag)

    seen = {}
    ft = subprocess.run([FT_NAMES, out], capture_output=True, text=True)
    if ft.returncode != 0:
        problems.append("FreeType refuses the output")
    else:
        for line in ft.stdout.split("\n"):
            if line:
                p, _, lang, nid, hexbytes = line.split()
                if p == "3" and int(lang) == 0x0409:
                    seen[int(nid)] = bytes.fromhex(hexbytes).decode("utf-16-be", errors="replace")
    if ots_accepts(original.reader.file.name) and not ots_accepts(out):
        problems.append("ots-sanitize refuses the output")
    return result, seen


def renamed_copy(original, out, words, line, problems):
    """Renames the original into `out` with these words; checks the run's one
    line on the screen (or none), the output as read back, and that renaming
    the output again the same way gives the same bytes."""
    work = os.path.dirname(out)
    done = run([original.reader.file.name, out] + words, work)
    if done.returncode != 0:
        problems.append("%r: exit %d: %r" % (words, done.returncode, done.stderr[-200:]))
        return None, {}
    if screen_lines(done.stderr) != ([line] if line else []):
        problems.append("%r: the screen says %r, expected %r" % (words, screen_lines(done.stderr), line))
    result, seen = read_back(original, out, problems)
    again = out + ".again"
    if run([out, again] + words, work).returncode != 0 or \
            open(again, "rb").read() != open(out, "rb").read():
        problems.append("%r: renaming again is not byte-identical" % words)
    return result, seen


def json_records(names):
    """The records as --json should give them: text where it decodes exactly."""
    records = []
    for r in names:
        item = {"platform": r.platformID, "encoding": r.platEncID, "language": r.langID,
                "nameID": r.nameID}
        codec = text_codec(r)
        try:
            if codec is None or (codec == "utf-16-be" and len(r.string) % 2):
                raise ValueError
            item["text"] = r.string.decode(codec)
        except ValueError:
            item["hex"] = r.string.hex()
        records.append(item)
    return records


def json_problems(path, names, chosen, work):
    listed = run(["--json", path], work)
    if listed.returncode != 0 or listed.stderr:
        return ["--json exit %d: %r" % (listed.returncode, listed.stderr[-200:])]
    if b"\r" in listed.stdout or not listed.stdout.endswith(b"\n"):
        return ["--json lines do not end in LF alone"]
    got = json.loads(listed.stdout.decode("utf-8"))
    want = {"file": path}
    for key, nid in (("family", 1), ("style", 2), ("full", 4)):
        want[key] = utf16_text(names[chosen[nid]].string).encode(
            "utf-16", "surrogatepass").decode("utf-16", "replace")
    want["records"] = json_records(names)
    if list(got) != ["file", "family", "style", "full", "records"] or got != want:
        return ["--json gave %r" % {k: v for k, v in got.items() if want.get(k) != v}]
    return []


def check(path):
    """Problems found with one font, as a list of strings."""
    problems = []
    size = os.path.getsize(path)
    with tempfile.TemporaryDirectory() as work:
        listed = run([path], work)
        if size > LIMIT:
            said = ["Insufficient memory to load the font.",
                    "glyphtag reads fonts of up to {:,} bytes; {} has {:,}.".format(
                        LIMIT, path.upper(), size)]
            if listed.returncode != 1 or screen_lines(listed.stderr) != said:
                problems.append("over the limit but not refused with the limit: %r"
                                % screen_lines(listed.stderr))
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
        if screen_lines(listed.stderr):
            problems.append("list mode wrote %r" % screen_lines(listed.stderr))
        problems += json_problems(path, names, chosen, work)

        # The full name takes the style with its own characters, not as shown.
        style = utf16_text(names[chosen[2]].string)
        full = (NEW_FAMILY if style in ("Regular", "Normal") else NEW_FAMILY + " " + style)[:255]
        new_text = {1: NEW_FAMILY, 4: full}
        old = old_family(names, chosen)
        fates = [family_rule(r, old, NEW_FAMILY) for r in names]
        selected = {chosen[1], chosen[4]}

        # Without /a: the three names, and the line on what desktops will still list.
        result, seen = renamed_copy(original, os.path.join(work, "out.ttf"), [NEW_FAMILY],
                                    desktop_line(names, fates, selected, old), problems)
        if result is None:
            return problems
        for i, (old_record, new_record) in enumerate(zip(names, result["name"].names)):
            nid = old_record.nameID
            if chosen.get(nid) == i and nid in new_text:
                if new_record.string != new_text[nid].encode("utf-16-be", errors="surrogatepass"):
                    problems.append("name %d is %r" % (nid, new_record.string))
            elif new_record.string != old_record.string:
                problems.append("record %d (%d %d) changed" % (i, old_record.platformID, nid))
        if seen.get(1) != NEW_FAMILY or seen.get(4) != full:
            problems.append("FreeType reads %r" % seen)

        # With /a: the rule in every record, a line on what is left.
        left = {"id": 0, "encoding": 0, "characters": 0, "postscript": 0}
        for i, (fate, _) in enumerate(fates):
            if i not in selected and fate in left:
                left[fate] += 1
        whole = os.path.join(work, "whole.ttf")
        result, seen = renamed_copy(original, whole, [NEW_FAMILY, "/a"], left_line(left), problems)
        if result is None:
            return problems
        for i, (old_record, new_record) in enumerate(zip(names, result["name"].names)):
            fate, new = fates[i]
            if i in selected and fate != "renamed":
                new = new_text[old_record.nameID].encode("utf-16-be", errors="surrogatepass")
            elif fate != "renamed":
                new = old_record.string
            if new_record.string != new:
                problems.append("/a: record %d (%d %d %d) is %r, expected %r" % (
                    i, old_record.platformID, old_record.langID, old_record.nameID,
                    new_record.string[:80], new[:80]))
        for nid in (1, 4):
            fate, new = fates[chosen[nid]]
            want = new.decode("utf-16-be") if fate == "renamed" else new_text[nid]
            if seen.get(nid) != want:
                problems.append("/a: FreeType reads name %d as %r, expected %r" % (nid, seen.get(nid), want))
        families = fc_families(whole)
        if families is None:
            problems.append("fc-query refuses the /a output")
        elif not all(f.startswith(NEW_FAMILY) for f in families):
            problems.append("fc-query lists the families %r" % families)
    return problems


# Fonts with typographic (16/17) and Macintosh names, with Macintosh names
# only, with ID 16 only, with neither: what fontconfig makes of them after
# a rename with /a (family, full name, PostScript name).
NAMED = [
    ("dejavu/DejaVuSerifCondensed-Bold.ttf",
     "Eco Fam,Eco Fam Condensed|Eco Fam Condensed Bold|EcoFamCondensed-Bold"),
    ("dejavu/DejaVuSans-ExtraLight.ttf", "Eco Fam,Eco Fam Light|Eco Fam ExtraLight|EcoFam-ExtraLight"),
    ("liberation2/LiberationSans-Bold.ttf", "Eco Fam|Eco Fam Bold|EcoFam-Bold"),
    ("noto/NotoLoopedLao-Bold.ttf", "Eco Fam,Eco Fam Bold|Eco Fam Bold|EcoFam-Bold"),
    ("noto/NotoSans-Regular.ttf", "Eco Fam|Eco Fam Regular|EcoFam-Regular"),
]


def check_named():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, want in NAMED:
            path = os.path.join("/usr/share/fonts/truetype", name)
            out = os.path.join(work, os.path.basename(name))
            done = run([path, out, "Eco", "Fam", "/a"], work)
            query = subprocess.run(["fc-query", "-f", "%{family}|%{fullname}|%{postscriptname}", out],
                                   capture_output=True, text=True)
            if done.returncode != 0 or query.stdout != want:
                failed += 1
                print("FAIL %s /a: exit %d, fontconfig reads %r, expected %r"
                      % (path, done.returncode, query.stdout, want))
    return failed


def check_characters():
    """A family given with the section and pilcrow signs and a style with
    letters code page 437 lacks: every character reaches the font, the
    derived full name's too, as fontTools reads it."""
    polish = "Pogrubiona \u0141\u00f3d\u017a"
    family = "\u00a7Nowa \u00b6"
    with tempfile.TemporaryDirectory() as work:
        font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
        font["name"].setName(polish, 2, 3, 1, 0x0409)
        named, out = os.path.join(work, "named.ttf"), os.path.join(work, "out.ttf")
        font.save(named)
        done = run([named, out, "\u00a7Nowa", "\u00b6"], work)
        if done.returncode != 0:
            print("FAIL characters: exit %d, %r" % (done.returncode, done.stderr[-200:]))
            return 1
        names = {n: TTFont(out)["name"].getName(n, 3, 1, 0x0409).toUnicode() for n in (1, 2, 4)}
        want = {1: family, 2: polish, 4: family + " " + polish}
        if names != want:
            print("FAIL characters: fontTools reads %r, expected %r" % (names, want))
            return 1
    return 0


NO_OLD_FAMILY = "The old family has no letter or digit: /a changed only the three names."


def check_blank_family():
    """Liberation Sans Bold with a typographic family (ID 16) of a blank or a
    hyphen, set by fontTools, renamed "Eco /a": the old family is the family
    name, and fontTools reads IDs 1, 4 and 6 back right on both platforms.
    With a family name (ID 1) of punctuation too, /a changes the three names
    only and says why."""
    source = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
    want = {1: "Eco", 4: "Eco Bold", 6: "Eco-Bold"}
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        cases = [(typo, None) for typo in (" ", "-")] + [(" ", "-"), ("-", " - ")]
        for typo, family in cases:
            label = "ID 16 %r%s" % (typo, "" if family is None else ", ID 1 %r" % family)
            font = TTFont(source)
            for platform, encoding, language in ((3, 1, 0x0409), (1, 0, 0)):
                font["name"].setName(typo, 16, platform, encoding, language)
                if family is not None:
                    font["name"].setName(family, 1, platform, encoding, language)
            named, out = os.path.join(work, "named.ttf"), os.path.join(work, "out.ttf")
            font.save(named)
            before = TTFont(named)["name"]
            done = run([named, out, "Eco", "/a", "/r"], work)
            lines = screen_lines(done.stderr)
            if done.returncode != 0:
                print("FAIL blank family, %s: exit %d, %r" % (label, done.returncode, lines))
                failed += 1
                continue
            problems = []
            read_back(TTFont(named, lazy=True), out, problems)
            after = TTFont(out)["name"]
            if family is None:
                if lines:
                    problems.append("the screen says %r" % lines)
                for r in after.names:
                    if r.nameID in want and r.platformID in (1, 3) and r.toUnicode() != want[r.nameID]:
                        problems.append("name %d of platform %d is %r" % (r.nameID, r.platformID, r.toUnicode()))
                    if r.nameID == 16 and r.toUnicode() != typo:
                        problems.append("ID 16 of platform %d is %r" % (r.platformID, r.toUnicode()))
            else:
                if lines != [NO_OLD_FAMILY]:
                    problems.append("the screen says %r" % lines)
                for old, new in zip(before.names, after.names):
                    selected = new.platformID == 3 and new.langID == 0x0409 and new.nameID in (1, 4)
                    if selected and new.toUnicode() != want[new.nameID]:
                        problems.append("name %d is %r" % (new.nameID, new.toUnicode()))
                    if not selected and new.string != old.string:
                        problems.append("record %d %d changed to %r" % (new.platformID, new.nameID, new.string))
            if problems:
                failed += 1
                print("FAIL blank family, %s:" % label)
                for p in problems[:10]:
                    print("     %s" % p)
    return failed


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
    named = check_named()
    characters = check_characters()
    blank = check_blank_family()
    return 1 if failed or named or characters or blank else 0


if __name__ == "__main__":
    sys.exit(main())
