#!/usr/bin/python3
"""Fonts whose directory holds entries of no bytes, one pointing inside the
naming table: the font builder's seeds and Liberation Sans Bold with such an
entry, renamed with the built glyphtag to a longer and a shorter family and
read back by engines of their own: fontTools, FreeType and the OpenType
Sanitizer. An entry of no bytes is never the table after the naming table
(one past the end of the file goes to its new end):
the tables after it move by the change of its padded length, stay on the
4-byte grid, and the file is no larger than the new naming table needs.

  empty_entries.py GLYPHTAG FT_NAMES SEEDS_PROGRAM

The OpenType Sanitizer refuses every font with an entry of no bytes
("zero-length table"), the input as much as the output: it reads each font
with those entries left out of its directory, which checks every other
table where glyphtag put it.
"""

import os
import struct
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from testkit import FAILURES, fail, word_sum

GLYPHTAG, FT_NAMES, SEEDS = sys.argv[1], sys.argv[2], sys.argv[3]
SEED_FONTS = ["empty-entry-in-name.ttf", "empty-entry-in-name-off-grid.ttf"]
LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
FAMILIES = ["Glyphtag Renamed Longer Family", "G"]


def entries(data):
    count = struct.unpack_from(">H", data, 4)[0]
    return [struct.unpack_from(">4sIII", data, 12 + 16 * i) for i in range(count)]


def padded(n):
    return (n + 3) & ~3


def without_empty_entries(data):
    """The font with its entries of no bytes left out of the directory."""
    listed = entries(data)
    kept = [e for e in listed if e[3] > 0]
    shift = 16 * (len(listed) - len(kept))
    header = bytearray(data[:12])
    power = 1 << (len(kept).bit_length() - 1)
    struct.pack_into(">HHHH", header, 4, len(kept), 16 * power, power.bit_length() - 1,
                     16 * (len(kept) - power))
    directory = b"".join(struct.pack(">4sIII", tag, s, offset - shift, length)
                         for tag, s, offset, length in kept)
    return bytes(header) + directory + data[12 + 16 * len(listed):]


def ots_error(data, work):
    """None when the OpenType Sanitizer accepts the font, else what it says."""
    path = os.path.join(work, "ots-input.ttf")
    with open(path, "wb") as f:
        f.write(data)
    result = subprocess.run(["ots-sanitize", path, os.devnull], capture_output=True, text=True)
    return None if result.returncode == 0 else (result.stdout + result.stderr).strip()[-200:]


def liberation_with_empty_entries(work):
    """Liberation Sans Bold with its FFTM entry made one of no bytes, tagged
    "zero", 1,000 bytes into the naming table (2,970 bytes), 1,001, and
    4,096 bytes past the end of the file (it has no bytes to lie outside)."""
    data = bytearray(open(LIBERATION, "rb").read())
    listed = entries(data)
    name = next(e for e in listed if e[0] == b"name")
    fonts = []
    past_end = len(data) + 4096 - name[2]
    for label, into in (("on the grid", 1000), ("off the grid", 1001), ("past the end", past_end)):
        font = bytearray(data)
        for i, (tag, _, _, _) in enumerate(listed):
            if tag == b"FFTM":
                struct.pack_into(">4sIII", font, 12 + 16 * i, b"zero", 0, name[2] + into, 0)
        path = os.path.join(work, "liberation-%s.ttf" % label.replace(" ", "-"))
        with open(path, "wb") as f:
            f.write(font)
        fonts.append(path)
    return fonts


def check(original, family, work):
    label = "%s as %r" % (os.path.basename(original), family)
    out = os.path.join(work, "renamed.ttf")
    run = subprocess.run([GLYPHTAG, original, out, family, "/r"], cwd=work,
                         capture_output=True, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        fail("%s: glyphtag exit %d: %r" % (label, run.returncode, run.stderr[-300:]))
        return
    before, after = open(original, "rb").read(), open(out, "rb").read()
    old, new = entries(before), entries(after)
    name_at = next(i for i, e in enumerate(old) if e[0] == b"name")
    name_offset = old[name_at][2]
    empty_after = [e for e in old if e[3] == 0 and e[2] > name_offset]
    if not empty_after:
        fail("%s: the input has no entry of no bytes after its naming table" % label)

    # The layout: the tail right after the new naming table, on the grid.
    next_table = min(e[2] for e in old if e[3] > 0 and e[2] > name_offset)
    tail_start = name_offset + padded(new[name_at][3])
    want_size = tail_start + len(before) - next_table
    if len(after) != want_size:
        fail("%s: %d bytes, the new naming table needs %d" % (label, len(after), want_size))
    if word_sum(after) != 0xB1B0AFBA:
        fail("%s: whole-font sum %08x" % (label, word_sum(after)))
    for (tag, _, offset, length), (_, _, moved, _) in zip(old, new):
        if length > 0 and moved % 4:
            fail("%s: %s off the 4-byte grid at %d" % (label, tag, moved))
        if moved > len(after):
            fail("%s: %s points past the end" % (label, tag))
        if length == 0 and name_offset < offset < next_table and moved != tail_start:
            fail("%s: the empty %s at %d, not at the tail's start %d" % (label, tag, moved, tail_start))
        if length == 0 and offset > len(before):
            if moved != len(after):
                fail("%s: the empty %s past the end at %d, not at the new end" % (label, tag, moved))
        elif offset >= next_table and moved - offset != tail_start - next_table:
            fail("%s: %s moved by %d" % (label, tag, moved - offset))

    # fontTools: the checksums, every table decompiled and as it was.
    try:
        source, result = TTFont(original), TTFont(out, checkChecksums=2)
        result.ensureDecompiled()
    except Exception as e:  # noqa: BLE001 - any refusal is the finding
        fail("%s: fontTools refuses the output: %s" % (label, e))
        return
    for tag in source.reader.keys():
        a, b = source.reader[tag], result.reader[tag]
        if tag == "head":
            a, b = a[:8] + a[12:], b[:8] + b[12:]
        if tag != "name" and a != b:
            fail("%s: table %s changed" % (label, tag))
    style = source["name"].getName(2, 3, 1, 0x0409).toUnicode()
    full = family if style in ("Regular", "Normal") else family + " " + style
    names = {n: result["name"].getName(n, 3, 1, 0x0409).toUnicode() for n in (1, 2, 4)}
    if names != {1: family, 2: style, 4: full}:
        fail("%s: fontTools reads the names %r" % (label, names))

    if subprocess.run([FT_NAMES, out], capture_output=True).returncode != 0:
        fail("%s: FreeType refuses the output" % label)

    # The OpenType Sanitizer, with the entries of no bytes left out.
    if ots_error(without_empty_entries(before), work) is not None:
        fail("%s: ots-sanitize refuses the input without its empty entries" % label)
    error = ots_error(without_empty_entries(after), work)
    if error is not None:
        fail("%s: ots-sanitize refuses the output without its empty entries: %s" % (label, error))


def main():
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([SEEDS, work], check=True)
        fonts = [os.path.join(work, f) for f in SEED_FONTS] + liberation_with_empty_entries(work)
        for font in fonts:
            if not os.path.exists(font):
                fail("%s: not made" % font)
                continue
            for family in FAMILIES:
                check(font, family, work)
        if FAILURES:
            print("%d failure(s)" % len(FAILURES))
            return 1
        print("%d fonts with entries of no bytes renamed %d ways and read back"
              % (len(fonts), len(FAMILIES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
