#!/usr/bin/python3
"""Renames the font builder's format 1 fonts (naming tables with language
tags) with the built glyphtag and reads the results back with engines of
their own: the OpenType Sanitizer, fontTools and FreeType. The language tags
must come out as they went in, and every name but the three renamed ones.

  format_one_names.py GLYPHTAG FT_NAMES SEEDS_PROGRAM
"""

import logging
import os
import struct
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from testkit import FAILURES, fail

GLYPHTAG, FT_NAMES, SEEDS = sys.argv[1], sys.argv[2], sys.argv[3]
FONTS = ["format1-tags.ttf", "format1-shared-gap.ttf", "format1-no-tags.ttf"]
NEW_FAMILY = "Glyphtag Renamed"
# fontTools expects format 0's storage offset and says so for every format 1
# table; the names it reads are right all the same.
logging.getLogger("fontTools").setLevel(logging.CRITICAL)


def language_tags(table):
    """The language tags of a naming table, from its bytes (fontTools leaves them out)."""
    form, count, storage = struct.unpack_from(">HHH", table, 0)
    if form != 1:
        return []
    at = 6 + 12 * count
    tags = []
    for i in range(struct.unpack_from(">H", table, at)[0]):
        length, offset = struct.unpack_from(">HH", table, at + 2 + 4 * i)
        tags.append(table[storage + offset:storage + offset + length])
    return tags


def freetype(path, *options):
    result = subprocess.run([FT_NAMES, path, *options], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return [line.split() for line in result.stdout.splitlines() if line]


def ots_accepts(path):
    return subprocess.run(["ots-sanitize", path, os.devnull], capture_output=True).returncode == 0


def check(font, work):
    original = os.path.join(work, font)
    out = os.path.join(work, "renamed-" + font)
    run = subprocess.run([GLYPHTAG, original, out, NEW_FAMILY, "/r"], cwd=work,
                         capture_output=True, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        fail("%s: glyphtag exit %d: %r" % (font, run.returncode, run.stderr[-300:]))
        return
    if not ots_accepts(original):
        fail("%s: ots-sanitize refuses the input" % font)
    if not ots_accepts(out):
        fail("%s: ots-sanitize refuses the renamed font" % font)

    before, after = TTFont(original), TTFont(out, checkChecksums=2)
    after.ensureDecompiled()
    old_raw, new_raw = before.reader["name"], after.reader["name"]
    if struct.unpack_from(">H", new_raw, 0)[0] != struct.unpack_from(">H", old_raw, 0)[0]:
        fail("%s: the naming table's format changed" % font)
    tags = language_tags(old_raw)
    if language_tags(new_raw) != tags:
        fail("%s: language tags %r, expected %r" % (font, language_tags(new_raw), tags))
    chosen = {}
    for i, r in enumerate(before["name"].names):
        if r.platformID == 3 and r.langID == 0x0409 and r.nameID in (1, 2, 4):
            chosen[r.nameID] = i
    style = before["name"].names[chosen[2]].toUnicode()
    full = NEW_FAMILY if style in ("Regular", "Normal") else NEW_FAMILY + " " + style
    wanted = {chosen[1]: NEW_FAMILY, chosen[4]: full}
    old_names, new_names = before["name"].names, after["name"].names
    if len(old_names) != len(new_names):
        fail("%s: %d records, expected %d" % (font, len(new_names), len(old_names)))
    for i, (old, new) in enumerate(zip(old_names, new_names)):
        identity = (old.platformID, old.platEncID, old.langID, old.nameID)
        if identity != (new.platformID, new.platEncID, new.langID, new.nameID):
            fail("%s: record %d is now %r" % (font, i, new))
        text = wanted[i].encode("utf-16-be") if i in wanted else old.string
        if new.string != text:
            fail("%s: record %d %r holds %r" % (font, i, identity, new.string))

    names = freetype(out)
    read_tags = freetype(out, "--tags")
    if names is None or read_tags is None:
        fail("%s: FreeType refuses the renamed font" % font)
        return
    # What FreeType reads of the input's tags (it skips the first one).
    expected = freetype(original, "--tags")
    if read_tags != expected or (len(tags) > 1 and not read_tags):
        fail("%s: FreeType reads the tags %r, from the input %r" % (font, read_tags, expected))
    for language, tag in read_tags:
        if bytes.fromhex(tag) != tags[int(language) - 0x8000]:
            fail("%s: FreeType's tag for %s is %r" % (font, language, tag))
    tagged = [n for n in names if int(n[2]) >= 0x8000]
    if tags and not tagged:
        fail("%s: FreeType reads no record of a tagged language" % font)


def main():
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([SEEDS, work], check=True)
        for font in FONTS:
            if not os.path.exists(os.path.join(work, font)):
                fail("%s: not made by %s" % (font, SEEDS))
                continue
            check(font, work)
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    print("%d format 1 fonts renamed and read back" % len(FONTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
