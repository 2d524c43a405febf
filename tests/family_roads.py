#!/usr/bin/python3
"""Every packaged TrueType font glyphtag accepts, taken along the roads a user
takes to a new family: a plain rename and then /a, /a twice, /a to a family
whose PostScript name must be cut, and the named instances of a variable
font. What desktops read afterwards (fontconfig) and the bytes written are
checked against what the original font held."""

import collections
import concurrent.futures
import os
import subprocess
import sys
import tempfile

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.TupleVariation import TupleVariation

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from testkit import font_files

GLYPHTAG = sys.argv[1]
JOBS = int(os.environ.get("GLYPHTAG_JOBS") or 0) or os.cpu_count() or 2

ROAD = "Zq Vexil"
# A family ending in a capital, one of a single letter, one with a letter
# beyond ASCII (Σ is in code page 437).
TWICE = ("Zq MT", "A", "\u03a3igma Fam")
# Seventy letters: the PostScript name must be cut to 63 characters.
LONG = "L" * 70
PS_FORBIDDEN = set("[](){}<>/%")
PROPERTIES = ("plain then /a", "/a twice", "style ends the PostScript name", "named instances")


def run(args, cwd):
    """Exit status and the message lines, without "glyphtag: PATH: "."""
    done = subprocess.run([GLYPHTAG, "-q"] + args, cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL)
    prefix = "glyphtag: %s: " % args[0]
    lines = [line[len(prefix):] if line.startswith(prefix) else line
             for line in done.stderr.decode("utf-8", errors="replace").split("\n") if line]
    return done.returncode, lines


def fc_query(path, form):
    done = subprocess.run(["fc-query", "-f", form, path], capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else None


# The test's own reading of a whole word, simpler than the program's: only
# ASCII letters and digits join a word to what stands beside it.
def alnum(c):
    return c.isascii() and c.isalnum()


def word_at(text, i, part):
    """part stands at i as a whole word: after no ASCII letter or digit (but
    a lower-case letter may run into its capital, "SILSalaowu"), before none
    (but a capital may start the next word: one before a small letter, or one
    that ends the name, "ZqMTBold", "FooB"; "NotoSans" is no word of
    "NotoSansJP")."""
    if not part or not text.startswith(part, i):
        return False
    j = i + len(part)
    starts = i == 0 or not alnum(text[i - 1]) or (text[i - 1].islower() and part[0].isupper())
    ends = (j == len(text) or not alnum(text[j])
            or (text[j].isupper() and (j + 1 == len(text) or text[j + 1].islower())))
    return starts and ends


def holds(text, part):
    return any(word_at(text, i, part) for i in range(len(text)))


def postscript_forms(family):
    """The family as written, in PostScript characters, each with its
    spaces dropped or written as "-" or "_"."""
    kept = " ".join("".join(c for c in family if c == " " or
                            ("!" <= c <= "~" and c not in PS_FORBIDDEN)).split())
    return {base.replace(" ", sep) for base in (family, kept) for sep in (" ", "", "-", "_")} - {""}


def record_text(record):
    """A record's text as fontTools decodes it, or its bytes."""
    try:
        return record.toUnicode()
    except Exception:  # noqa: BLE001 - an encoding fontTools lacks
        return record.string


def old_families(names):
    """The text of every family record (ID 1 or 16, any platform and
    language) that decodes, without blanks around it, that has a letter or
    digit and is not the new family."""
    olds = set()
    for r in names:
        if r.nameID in (1, 16):
            family = record_text(r)
            family = family.strip() if isinstance(family, str) else ""
            if any(c.isalnum() for c in family) and family != ROAD:
                olds.add(family)
    return sorted(olds)


def us_english(names, nid):
    """The last Microsoft US English record of the name ID that has bytes,
    as glyphtag picks it: (index, text), or (None, None)."""
    found = None
    for i, r in enumerate(names):
        if r.platformID == 3 and r.langID == 0x0409 and r.nameID == nid and r.string:
            found = i
    if found is None:
        return None, None
    return found, names[found].string.decode("utf-16-be", errors="replace")


def faces(path):
    """fontconfig's PostScript name of every face of the file."""
    listed = fc_query(path, "%{postscriptname}\n")
    return None if listed is None else listed.split("\n")[:-1]


def instances_kept(before, after):
    """Faces whose PostScript names differed still differ (a font whose
    instances shared one name may get them apart)."""
    if before is None or after is None or len(before) != len(after):
        return False
    return all(after[i] != after[j] for i in range(len(before)) for j in range(i)
               if before[i] != before[j])


def plain_then_whole(path, work, olds, problems):
    """Road 1: the plain rename, then /a as its line suggests. After it no
    family, full name or PostScript name that fontconfig reads holds an old
    family, unless the line says records still hold one."""
    code, lines = run([path, "r1.ttf"] + ROAD.split() + ["/r"], work)
    if code:
        problems.append("plain: exit %d: %r" % (code, lines))
        return
    code, lines = run(["r1.ttf", "r2.ttf"] + ROAD.split() + ["/a", "/r"], work)
    if code:
        problems.append("/a after plain: exit %d: %r" % (code, lines))
        return
    read = fc_query(os.path.join(work, "r2.ttf"), "%{family}\x1f%{fullname}\x1f%{postscriptname}\x1e")
    if read is None:
        problems.append("fc-query refuses r2")
        return
    family, full, postscript = read.split("\x1e")[0].split("\x1f")
    if any("still hold" in line for line in lines):
        return
    shown = [("family", f) for f in family.split(",")] + [("full name", f) for f in full.split(",")]
    for old in olds:
        for kind, name in shown:
            if holds(name, old):
                problems.append("the %s %r holds %r; the /a run said %r" % (kind, name, old, lines))
        forms = [f for f in sorted(postscript_forms(old)) if holds(postscript, f)]
        if forms:
            problems.append("the PostScript name %r holds %r (of %r); the /a run said %r"
                            % (postscript, forms[0], old, lines))


def name_changes(first, second):
    """The records whose bytes differ between two fonts of one naming table."""
    a, b = TTFont(first, lazy=True)["name"].names, TTFont(second, lazy=True)["name"].names
    if len(a) != len(b):
        return ["%d records, then %d" % (len(a), len(b))]
    return ["platform %d ID %d: %r, then %r" % (x.platformID, x.nameID, record_text(x), record_text(y))
            for x, y in zip(a, b) if x.string != y.string]


def counted(lines):
    """The records a run's lines count as still holding the old family."""
    return sum(int(line.split()[0]) for line in lines if " still hold" in line)


def whole_twice(path, work, problems):
    """Road 2: /a to a family, then /a to it again, changes no byte and says
    nothing new."""
    for n, family in enumerate(TWICE):
        a1, a2 = "twice%d-1.ttf" % n, "twice%d-2.ttf" % n
        words = family.split() + ["/a", "/r"]
        code1, lines1 = run([path, a1] + words, work)
        code2, lines2 = run([a1, a2] + words, work) if code1 == 0 else (0, [])
        if code1 or code2:
            problems.append("%r: exit %d, then %d: %r" % (family, code1, code2, lines1 + lines2))
            continue
        first, second = os.path.join(work, a1), os.path.join(work, a2)
        if open(first, "rb").read() != open(second, "rb").read():
            problems.append("%r: the second run changes %s" % (family, "; ".join(
                name_changes(first, second)[:3]) or "bytes outside the names"))
        # The second run may count fewer records, never more: an old family
        # that no family record names any more (the first run renamed them
        # all) is no longer seen in a copyright or a trademark.
        if lines2 and lines2 != lines1 and counted(lines2) > counted(lines1):
            problems.append("%r: the second run says %r, the first %r" % (family, lines2, lines1))


def style_cases(postscript, styles):
    """(style, after a hyphen) for each style that ends the PostScript name
    after a hyphen or glued to a letter."""
    cases = []
    for style in styles:
        before = postscript[-len(style) - 1] if style and len(postscript) > len(style) else ""
        if postscript.endswith(style) and (before == "-" or before.isalpha()):
            cases.append((style, before == "-"))
    return cases


def style_stays(path, work, names, problems):
    """Road 3: a style that ends the PostScript name (ID 6) still ends it
    after /a, with its hyphen, also where the name is cut. Returns the names
    written (by whole_twice's first run, to "Zq MT", and by a run to seventy
    letters) for the directory check, and whether the font had such a style."""
    index, postscript = us_english(names, 6)
    if index is None:
        return None, False
    styles = {us_english(names, nid)[1] for nid in (2, 17)} - {None}
    cases = style_cases(postscript, {s.replace(" ", "") for s in styles})
    code, lines = run([path, "long.ttf", LONG, "/a", "/r"], work)
    if code:
        problems.append("/a L x 70: exit %d: %r" % (code, lines))
        return None, bool(cases)
    renamed = []
    for family, out in ((TWICE[0], "twice0-1.ttf"), ("L x 70", "long.ttf")):
        out = os.path.join(work, out)
        if not os.path.exists(out):
            return None, bool(cases)  # whole_twice has told why
        new = TTFont(out, lazy=True)["name"].names[index].string.decode("utf-16-be", errors="replace")
        for style, hyphen in cases:
            if not new.endswith(("-" if hyphen else "") + style):
                problems.append("/a %s: the PostScript name %r became %r, without its %r"
                                % (family, postscript, new, ("-" if hyphen else "") + style))
        renamed.append(new)
    key = us_english(names, 16)[1]
    if not key or not any(c.isalnum() for c in key):
        key = us_english(names, 1)[1]
    return (os.path.dirname(path), key, postscript, renamed), bool(cases)


def instances_apart(path, work, problems):
    """Road 4: a variable font's named instances keep names of their own,
    after plain then /a (road 1's output) and after /a alone."""
    run([path, "whole.ttf"] + ROAD.split() + ["/a", "/r"], work)
    before = faces(path)
    for road, out in (("plain then /a", "r2.ttf"), ("/a", "whole.ttf")):
        out = os.path.join(work, out)
        after = faces(out) if os.path.exists(out) else None
        if not instances_kept(before, after):
            problems.append("%s: the faces' PostScript names %r, the original's %r" % (road, after, before))


def check(path):
    """None for a font glyphtag does not accept; else the problems by
    property, what the directory check needs, whether a style ends the
    PostScript name and whether the font is variable."""
    with tempfile.TemporaryDirectory() as work:
        if run([path], work)[0] != 0:
            return None
        problems = {p: [] for p in PROPERTIES}
        original = TTFont(path, lazy=True)
        names = original["name"].names
        plain_then_whole(path, work, old_families(names), problems[PROPERTIES[0]])
        whole_twice(path, work, problems[PROPERTIES[1]])
        shared, styled = style_stays(path, work, names, problems[PROPERTIES[2]])
        variable = "fvar" in original
        if variable:
            instances_apart(path, work, problems[PROPERTIES[3]])
        return problems, shared, styled, variable


def distinct_in_directories(results, problems):
    """Fonts of one directory and one family whose PostScript names differed
    keep names that differ: a second font that gets one's name is a problem
    of both. Fonts of different families given one family may well share
    one ("DejaVuSans-Bold" and "DejaVuSerif-Bold" both become "ZqMT-Bold")."""
    taken = collections.defaultdict(list)
    for path, (_, shared, _, _) in results.items():
        if shared:
            directory, family, postscript, renamed = shared
            for label, new in zip((TWICE[0], "L x 70"), renamed):
                taken[(directory, family, label, new)].append((path, postscript))
    for (_, _, label, new), fonts in taken.items():
        if len({postscript for _, postscript in fonts}) > 1:
            for path, postscript in fonts:
                others = ", ".join("%s (%r)" % (os.path.basename(p), o) for p, o in fonts if p != path)
                problems[path][PROPERTIES[2]].append("/a %s: %r became %r, as did %s" % (
                    label, postscript, new, others))


def variable_font(path):
    """A variable font as Karla is made: one weight axis, named instances
    without PostScript names of their own (FreeType makes them from the
    family), no variations prefix."""
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A"])
    fb.setupCharacterMap({0x41: "A"})
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    for point in ((100, 700), (400, 700), (400, 0)):
        pen.lineTo(point)
    pen.closePath()
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (500, 100)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Roads", "styleName": "Regular", "fullName": "Roads Regular",
                       "uniqueFontIdentifier": "1.000;NONE;Roads-Regular", "psName": "Roads-Regular"},
                      mac=False)
    fb.setupOS2()
    fb.setupPost()
    fb.setupFvar([("wght", 100, 400, 900, "Weight")],
                 [{"location": {"wght": w}, "stylename": style}
                  for w, style in ((100, "Thin"), (400, "Regular"), (700, "Bold"), (900, "Black"))])
    # FreeType takes a TrueType font for variable only with a gvar table: a
    # wider stem at the heaviest weight (four points, four phantom points).
    moved = [(0, 0), (0, 0), (100, 0), (100, 0), (0, 0), (100, 0), (0, 0), (0, 0)]
    fb.setupGvar({"A": [TupleVariation({"wght": (0, 1, 1)}, moved)]})
    fb.save(path)


def main():
    files = [path for path, _ in font_files()]
    if len(files) < 2000:
        print("expected the font packages to be installed, found %d fonts" % len(files))
        return 1
    # The packages of the desktop check hold no variable font: one is made here.
    with tempfile.TemporaryDirectory() as made, \
            concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
        variable_font(os.path.join(made, "Roads[wght].ttf"))
        files.append(os.path.join(made, "Roads[wght].ttf"))
        results = {path: result for path, result in zip(files, pool.map(check, files)) if result}
    problems = {path: result[0] for path, result in results.items()}
    distinct_in_directories(results, problems)
    failed = collections.Counter()
    for path in sorted(problems):
        for prop in PROPERTIES:
            if problems[path][prop]:
                failed[prop] += 1
                print("FAIL %s: %s: %s" % (prop, path, " | ".join(problems[path][prop][:4])))
    styled = sum(1 for r in results.values() if r[2])
    variable = sum(1 for r in results.values() if r[3])
    print("%d fonts, %d accepted (%d with a style ending the PostScript name, %d variable), "
          "%d parallel runs" % (len(files), len(results), styled, variable, JOBS))
    for prop in PROPERTIES:
        print("  %s: %d failed" % (prop, failed[prop]))
    if not styled or not variable:
        print("expected fonts with a style ending the PostScript name and variable fonts")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
