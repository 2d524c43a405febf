#!/usr/bin/python3
"""Lists and renames every real font of the Debian font packages with the
built glyphtag, without and with /a, and checks each result with readers of
its own: fontTools, FreeType, the OpenType Sanitizer and fontconfig."""

import concurrent.futures
import os
import json
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from testkit import expected_listing, word_sum

GLYPHTAG, FT_NAMES = sys.argv[1], sys.argv[2]
# Every font of these is read back whole (fontTools decompiles every table,
# the OpenType Sanitizer checks it); those of the desktop packages too, but
# for those two, which would take CI's time.
PACKAGES = ["fonts-dejavu-core", "fonts-dejavu-extra", "fonts-liberation2", "fonts-noto-core"]
DESKTOP_PACKAGES = [line.strip() for line in open(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_fonts.txt"))
    if line.strip() and not line.startswith("#")]
LIMIT = 650000 - 765
NEW_FAMILY = "Glyphtag Renamed"
SELECTED = (1, 2, 4)

# What the PC screen shows for the bytes below 0x20, and for 0x7F.
PICTURES = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642"
            "\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8"
            "\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")

# Parallel runs: GLYPHTAG_JOBS (tools/check -j) caps them, else one a core.
JOBS = int(os.environ.get("GLYPHTAG_JOBS") or 0) or os.cpu_count() or 2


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
    """Index of the last platform 3 / language 0x0409 record of each name ID
    that has bytes: an empty one counts as missing."""
    chosen = {}
    for i, r in enumerate(font["name"].names):
        if r.platformID == 3 and r.langID == 0x0409 and r.nameID in SELECTED and r.string:
            chosen[r.nameID] = i
    return chosen


# ---------------------------------------------------------------------------
# The family rule of /a, written out again here to check the program by.

RULED = (1, 3, 4, 6, 16, 18, 21, 25)
JOINED = (3, 6, 25)
POSTSCRIPT = (6, 25)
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
    signs and punctuation of Latin-1 and General Punctuation, U+3000, U+FEFF,
    and a lone surrogate, which is no character."""
    u = ord(c)
    if u < 0x80:
        return c.isascii() and c.isalnum()
    if u <= 0xBF:
        return u in (0xAA, 0xB5, 0xBA)
    return (u not in (0xD7, 0xF7, 0x3000, 0xFEFF) and not 0x2000 <= u <= 0x206F
            and not 0xD800 <= u <= 0xDFFF)


def names_a_family(text):
    return any(may_be_letter_or_digit(c) for c in text)


def word_unit(c):
    return may_be_letter_or_digit(c) or 0xD800 <= ord(c) <= 0xDFFF


def lower(c):
    return "a" <= c <= "z" or (0xDF <= ord(c) <= 0xFF and c != "\u00f7")


def upper(c):
    return "A" <= c <= "Z" or (0xC0 <= ord(c) <= 0xDE and c != "\u00d7")


UNSPACED = ((0x0E00, 0x0E7F), (0x2E80, 0x2FDF), (0x3005, 0x3007), (0x3021, 0x3029),
            (0x3040, 0x30FF), (0x31F0, 0x31FF), (0x3400, 0x4DBF), (0x4E00, 0x9FFF),
            (0xF900, 0xFAFF), (0xFF66, 0xFF9F), (0x20000, 0x3FFFF))


def unspaced(c):
    """Thai, Han and kana: scripts that write no spaces between words."""
    return any(low <= ord(c) <= high for low, high in UNSPACED)


def word_at(text, pos, part, joined=False):
    """part stands at pos as a whole word or field: no letter or digit before
    it (or a lower-case letter run into its capital), none after it (or a
    capital: in a glued name always, in a spaced one after a part that does
    not end in one); the edges of Thai, Han and kana are always edges."""
    if not part or not text.startswith(part, pos):
        return False
    end = pos + len(part)
    starts = (pos == 0 or not word_unit(text[pos - 1]) or (lower(text[pos - 1]) and upper(part[0]))
              or unspaced(part[0]))
    ends = (end == len(text) or not word_unit(text[end])
            or ((joined or not upper(part[-1])) and upper(text[end])) or unspaced(part[-1]))
    return starts and ends


def holds_word(text, part, joined=False):
    return any(word_at(text, i, part, joined) for i in range(len(text)))


def group_text(record):
    """A record's text for its group: its own, or UTF-16 for Microsoft US English."""
    codec = text_codec(record)
    data = record.string
    if codec and not (codec == "utf-16-be" and len(data) % 2):
        return data.decode(codec, errors="surrogatepass")
    if record.platformID == 3 and record.langID == 0x0409:
        return utf16_text(data)
    return None


def family_groups(names):
    """(platform, language) -> (families, styles): the last ID 16 that names a
    family, the last ID 1 that does where it does not hold the ID 16; the last
    IDs 2 and 17. Microsoft US English first."""
    last = {(3, 0x0409): {}}
    for r in names:
        if r.nameID not in (1, 2, 16, 17):
            continue
        text = group_text(r)
        if text is None:
            continue
        seen = last.setdefault((r.platformID, r.langID), {})
        if r.nameID in (1, 16):
            if names_a_family(text[:255]):
                seen[r.nameID] = text[:255]
        elif text:
            seen[r.nameID] = text
    groups = {}
    for key, seen in last.items():
        families = [seen[16]] if 16 in seen else []
        longer = []
        if 1 in seen and (16 not in seen or not holds_word(seen[1], seen[16])):
            if seen[1] not in families:
                families.append(seen[1])
        elif 1 in seen and seen[1] != seen[16]:
            longer.append(seen[1])  # the typographic family and more: "EB Garamond 08"
        styles = []
        for nid in (2, 17):
            if nid in seen and seen[nid] not in styles:
                styles.append(seen[nid])
        groups[key] = (families, styles, longer)
    return groups


def context_of(record, groups):
    """(old families, styles, longer family names) of the record's platform
    and language, then of Microsoft US English."""
    olds, styles, longer = [], [], []
    for key in ((record.platformID, record.langID), (3, 0x0409)):
        families, group_styles, group_longer = groups.get(key, ([], [], []))
        olds += [f for f in families if f not in olds]
        styles += group_styles
        longer += [f for f in group_longer if f not in longer]
    return olds, styles, longer


def style_part_at(text, nid, styles):
    if nid not in (3, 4, 6, 18):
        return len(text)
    at = len(text)
    for style in styles:
        for part in (" " + style, "-" + style, "-" + style.replace(" ", "")):
            if style and len(part) < len(text) and text.endswith(part):
                at = min(at, len(text) - len(part))
    return at


def ps_words(family):
    """The family in PostScript characters, its words one space apart."""
    kept = "".join(c for c in family if c == " " or (0x20 < ord(c) < 0x7F and c not in PS_FORBIDDEN))
    return " ".join(kept.split())


def forms(family, target, nid):
    """(form, what it becomes) of one family in a record: as written; in a
    glued name also with its spaces dropped or written as _ or -, as written
    and in PostScript characters; a PostScript name gets PostScript forms."""
    to = ps_words(target) if nid in POSTSCRIPT else target
    pairs = [(family, to.replace(" ", "") if nid in POSTSCRIPT else target)]
    if nid in JOINED:
        for base in (family, ps_words(family)):
            for sep in ("", "_", "-"):
                pairs.append((base.replace(" ", sep), to.replace(" ", sep)))
    return pairs


def replace_words(text, pairs, limit, nid=1):
    """The text with each form replaced, and where the last replacement ends."""
    out, i, last, joined = "", 0, 0, nid in JOINED
    while i < len(text):
        for old, new in pairs:
            if i + len(old) <= limit and word_at(text, i, old, joined):
                i += len(old)
                # A unique ID glues the new family to a hyphen and the style.
                glued = nid == 3 and i == limit < len(text) and text[i] == "-"
                out += new.replace(" ", "") if glued else new
                last = len(out)
                break
        else:
            out += text[i]
            i += 1
    return out, last


def family_pairs(nid, olds, longer, new):
    """Every form of the old families (and in glued names of the longer family
    names, each with the new family in it), longest first, once each."""
    pairs = []
    for o in olds:
        pairs += forms(o, new, nid)
    if nid in JOINED:
        for family in longer:
            pairs += forms(family, replace_words(family, [(o, new) for o in olds], len(family))[0], nid)
    seen, once = set(), []
    for old, to in pairs:
        if old and old not in seen:
            seen.add(old)
            once.append((old, to))
    once.sort(key=lambda pair: -len(pair[0]))
    return once


def still_holds(text, pairs, new, nid):
    """A form of an old family stands in the text, but inside a form of the new one."""
    joined = nid in JOINED
    news = sorted([new, new.replace(" ", "")] + [to for _, to in pairs], key=lambda f: -len(f))
    i = 0
    while i < len(text):
        skip = next((f for f in news if word_at(text, i, f, joined)), None)
        if skip:
            i += len(skip)
        elif any(word_at(text, i, old, joined) for old, _ in pairs):
            return True
        else:
            i += 1
    return False


def bytes_hold(data, part):
    return bool(part) and (part.encode("utf-16-be", errors="surrogatepass") in data
                           or (part.isascii() and part.encode("ascii") in data))


def other_family(data, new):
    """A family record glyphtag cannot read, unless it holds the new family."""
    if not data.replace(b"\0", b"").replace(b" ", b""):
        return False
    return data not in (new.encode("utf-16-be", errors="surrogatepass"),
                        new.encode("latin-1", errors="replace"))


def family_rule(record, context, new, as_utf16=False):
    """(fate, new bytes) of one record: clear, renamed, id, encoding,
    characters, postscript, style."""
    olds = [o for o in context[0] if names_a_family(o)]
    if not olds:
        return "clear", None
    nid, styles = record.nameID, context[1]
    joined = nid in JOINED
    codec = "utf-16-be" if as_utf16 else text_codec(record)
    data = record.string
    if codec is None or (codec == "utf-16-be" and len(data) % 2):
        held = nid in (1, 16, 21) and other_family(data, new)
        for o in olds:
            if holds_word(new, o):
                continue
            held = held or any(bytes_hold(data, f) for f, _ in forms(o, new, nid) if f)
        if not held:
            return "clear", None
        return ("encoding" if nid in RULED else "id"), None
    text = data.decode(codec, errors="surrogatepass")
    pairs = family_pairs(nid, olds, context[2], new)
    if not any(holds_word(text, old, joined) for old, _ in pairs):
        return "clear", None
    news = still_holds(text, pairs, new, nid)
    if nid not in RULED:
        return ("id" if news else "clear"), None
    if nid in POSTSCRIPT and not ps_words(new):
        return "postscript", None
    renamed, last = replace_words(text, pairs, style_part_at(text, nid, styles), nid)
    if renamed == text and news:
        return "style", None
    if nid in POSTSCRIPT and len(renamed) > 63:
        at = style_part_at(renamed, nid, styles)
        if at == len(renamed) and "-" in renamed:
            at = renamed.rindex("-")
        if at == len(renamed):
            at = last  # a style glued on without a hyphen
        suffix = renamed[at:]
        renamed = renamed[:63 - len(suffix)] + suffix if len(suffix) < 63 else renamed[:63]
    try:
        return "renamed", renamed.encode(codec, errors="surrogatepass")
    except UnicodeEncodeError:
        return "characters", None


def left_line(left):
    total = sum(left.values())
    if total == 0:
        return None
    reasons = [("id", "by name ID"), ("encoding", "by encoding"),
               ("characters", "by a missing character"), ("postscript", "by PostScript rules"),
               ("style", "in a style part"), ("unchanged", "in an unchanged PostScript name")]
    why = ", ".join("%d %s" % (left[k], text) for k, text in reasons if left[k])
    return "%d name record%s the old family: %s." % (
        total, " still holds" if total == 1 else "s still hold", why)


MS_LANGUAGES = {
    0x01: "Arabic", 0x02: "Bulgarian", 0x03: "Catalan", 0x04: "Chinese", 0x05: "Czech",
    0x06: "Danish", 0x07: "German", 0x08: "Greek", 0x09: "English", 0x0A: "Spanish",
    0x0B: "Finnish", 0x0C: "French", 0x0D: "Hebrew", 0x0E: "Hungarian", 0x0F: "Icelandic",
    0x10: "Italian", 0x11: "Japanese", 0x12: "Korean", 0x13: "Dutch", 0x14: "Norwegian",
    0x15: "Polish", 0x16: "Portuguese", 0x18: "Romanian", 0x19: "Russian", 0x1A: "Croatian",
    0x1B: "Slovak", 0x1C: "Albanian", 0x1D: "Swedish", 0x1E: "Thai", 0x1F: "Turkish",
    0x20: "Urdu", 0x21: "Indonesian", 0x22: "Ukrainian", 0x23: "Belarusian", 0x24: "Slovenian",
    0x25: "Estonian", 0x26: "Latvian", 0x27: "Lithuanian", 0x29: "Persian", 0x2A: "Vietnamese",
    0x2B: "Armenian", 0x2D: "Basque", 0x36: "Afrikaans", 0x37: "Georgian", 0x39: "Hindi",
    0x3E: "Malay", 0x41: "Swahili", 0x45: "Bengali", 0x46: "Punjabi", 0x47: "Gujarati",
    0x48: "Odia", 0x49: "Tamil", 0x4A: "Telugu", 0x4B: "Kannada", 0x4C: "Malayalam",
    0x4D: "Assamese", 0x4E: "Marathi", 0x50: "Mongolian", 0x51: "Tibetan", 0x53: "Khmer",
    0x54: "Lao", 0x5A: "Syriac", 0x5B: "Sinhala", 0x5E: "Amharic", 0x61: "Nepali",
    0x63: "Pashto"}
MAC_LANGUAGES = [
    "English", "French", "German", "Italian", "Dutch", "Swedish", "Spanish", "Danish",
    "Portuguese", "Norwegian", "Hebrew", "Japanese", "Arabic", "Finnish", "Greek", "Icelandic",
    "Maltese", "Turkish", "Croatian", "Chinese", "Urdu", "Hindi", "Thai", "Korean", "Lithuanian",
    "Polish", "Hungarian", "Estonian", "Latvian", "Sami", "Faroese", "Persian", "Russian",
    "Chinese"]


def record_place(r):
    nid = "name ID %d" % r.nameID
    p, lang = r.platformID, r.langID
    if p == 3:
        if lang == 0x0409:
            return nid
        name = MS_LANGUAGES.get(lang & 0x3FF) if lang < 0x8000 else None
        return "%s, %s" % (nid, name or "language 0x%04X" % lang)
    if p == 1:
        if lang == 0:
            return "Macintosh " + nid
        name = MAC_LANGUAGES[lang] if lang < len(MAC_LANGUAGES) else "language %d" % lang
        return "Macintosh %s, %s" % (nid, name)
    if p == 0:
        return "Unicode " + nid
    return "platform %d %s" % (p, nid)


def desktop_line(names, chosen):
    """The line without /a: the first family record left (ID 16, then ID 1;
    Microsoft US English first) that holds another family than the new one."""
    for nid in (16, 1):
        for us in (True, False):
            for i, r in enumerate(names):
                if r.nameID != nid or i == chosen[1] or us != (r.platformID == 3 and r.langID == 0x0409):
                    continue
                codec = text_codec(r)
                if codec and not (codec == "utf-16-be" and len(r.string) % 2):
                    text = r.string.decode(codec, errors="surrogatepass")[:255]
                    if not names_a_family(text) or text == NEW_FAMILY:
                        continue
                    units = code_units(text.encode("utf-16-be", errors="surrogatepass"))
                else:
                    if not other_family(r.string, NEW_FAMILY):
                        continue
                    units = [b if b < 0x80 else ord("?") for b in r.string if b]
                return 'Desktops still list "%s" (%s); /a renames it.' % (shown(units), record_place(r))
    return None


def screen_lines(stderr):
    """What a run wrote to the screen after the banner."""
    lines = stderr.decode("utf-8", errors="replace").replace("\r", "").split("\n")
    return [line for line in lines[4:] if line]


def fc_names(path):
    """fontconfig's families, full names and PostScript name of the font."""
    # Separators no name holds; the first face of a file that has several.
    result = subprocess.run(["fc-query", "-f", "%{family}\x1f%{fullname}\x1f%{postscriptname}\x1e",
                             path], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    family, full, postscript = result.stdout.split("\x1e")[0].split("\x1f")
    return family.split(","), [f for f in full.split(",") if f], postscript


def holds_new_postscript(record, new):
    """The record holds the new family's PostScript form (glued, with _ or -)."""
    codec = text_codec(record)
    words = ps_words(new)
    if codec is None or (codec == "utf-16-be" and len(record.string) % 2):
        return any(bytes_hold(record.string, words.replace(" ", sep)) for sep in ("", "_", "-"))
    text = record.string.decode(codec, errors="surrogatepass")
    return any(holds_word(text, words.replace(" ", sep), True) for sep in ("", "_", "-"))


def font_files():
    """Every TrueType font file of the packages, once, with whether it is read
    back whole."""
    files = {}
    packages = DESKTOP_PACKAGES + PACKAGES
    # GLYPHTAG_ALL_FONTS=1: every installed package of Debian's fonts too.
    if os.environ.get("GLYPHTAG_ALL_FONTS") == "1":
        installed = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Status}\n", "fonts-*"],
                                   capture_output=True, text=True).stdout.split("\n")
        packages += [line.split()[0] for line in installed if line.endswith(" installed")]
    for package in packages:
        listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True,
                                 check=True).stdout.split()
        for p in listing:
            if p.lower().endswith(".ttf") and os.path.isfile(p):
                # GLYPHTAG_THOROUGH=1 reads every font back whole.
                files[p] = package in PACKAGES or os.environ.get("GLYPHTAG_THOROUGH") == "1"
    return sorted(files.items())


def ots_accepts(path):
    return subprocess.run(["ots-sanitize", path, os.devnull], capture_output=True).returncode == 0


def run(args, cwd):
    return subprocess.run([GLYPHTAG] + args, cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL)


def read_back(original, out, problems, thorough=True):
    """The output as fontTools reads it (None when it refuses it), checked for
    its sums, unchanged tables and records, FreeType and (thorough) the
    OpenType Sanitizer; the FreeType names of platform 3 / US English by name
    ID."""
    data = open(out, "rb").read()
    if word_sum(data) != 0xB1B0AFBA:
        problems.append("whole-font sum %08x" % word_sum(data))
    try:
        result = TTFont(out, checkChecksums=2, lazy=not thorough)
        if thorough:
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
    if thorough and ots_accepts(original.reader.file.name) and not ots_accepts(out):
        problems.append("ots-sanitize refuses the output")
    return result, seen


def renamed_copy(original, out, words, line, problems, thorough):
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
    result, seen = read_back(original, out, problems, thorough)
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
        want[key] = None
        if nid in chosen:
            want[key] = utf16_text(names[chosen[nid]].string).encode(
                "utf-16", "surrogatepass").decode("utf-16", "replace")
    want["records"] = json_records(names)
    if list(got) != ["file", "family", "style", "full", "records"] or got != want:
        return ["--json gave %r" % {k: v for k, v in got.items() if want.get(k) != v}]
    return []


def check(item):
    """Problems found with one font, as a list of strings."""
    path, thorough = item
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
        if "name" not in original:
            if listed.returncode != 1:
                problems.append("no naming table, but listed: exit %d" % listed.returncode)
            return problems
        chosen = selected_records(original)
        names = original["name"].names
        if any(nid not in chosen for nid in SELECTED):
            said = ["Unable to find the Microsoft US English versions of the font names."]
            if listed.returncode != 1 or screen_lines(listed.stderr) != said:
                problems.append("no Microsoft US English names, but not refused so: %r"
                                % screen_lines(listed.stderr))
            # --json lists them all the same, with null for what is missing.
            return problems + json_problems(path, names, chosen, work)
        expected = {n: shown(code_units(names[i].string)) for n, i in chosen.items()}
        if listed.returncode != 0:
            return ["list mode exit %d: %r" % (listed.returncode, listed.stderr[-200:])]
        lines = listed.stdout.decode("utf-8")
        want = expected_listing(path.upper(), expected[1], expected[2], expected[4])
        if lines != want:
            problems.append("listing %r, expected %r" % (lines, want))
        if screen_lines(listed.stderr):
            problems.append("list mode wrote %r" % screen_lines(listed.stderr))
        problems += json_problems(path, names, chosen, work)

        # The full name takes the style with its own characters, not as shown.
        style = utf16_text(names[chosen[2]].string)
        full = (NEW_FAMILY if style in ("Regular", "Normal") else NEW_FAMILY + " " + style)[:255]
        new_text = {1: NEW_FAMILY, 4: full}
        groups = family_groups(names)
        selected = {chosen[1], chosen[4]}
        contexts = [context_of(r, groups) for r in names]
        fates = [family_rule(r, contexts[i], NEW_FAMILY, as_utf16=i in selected)
                 for i, r in enumerate(names)]
        unnamed = not any(families for families, _, _ in groups.values())
        if unnamed:
            fates = [("clear", None)] * len(names)

        # Without /a: the three names, and the line on what desktops will still list.
        result, seen = renamed_copy(original, os.path.join(work, "out.ttf"), [NEW_FAMILY],
                                    desktop_line(names, chosen), problems, thorough)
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

        # With /a: the rule in every record, a line on what is left, counted
        # from the records as written.
        left = {"id": 0, "encoding": 0, "characters": 0, "postscript": 0, "style": 0,
                "unchanged": 0}
        written = []
        for i, (fate, new) in enumerate(fates):
            r = names[i]
            if i in selected and fate != "renamed":
                new = new_text[r.nameID].encode("utf-16-be", errors="surrogatepass")
            elif fate != "renamed":
                new = r.string
                if i not in selected and fate in left:
                    left[fate] += 1
                # A PostScript name left without the new family still names the old one.
                if fate == "clear" and r.nameID == 6 and not unnamed and \
                        NEW_FAMILY not in contexts[i][0] and not holds_new_postscript(r, NEW_FAMILY):
                    left["unchanged"] += 1
            written.append(new)
            if fate == "renamed" or i in selected:
                codec = "utf-16-be" if i in selected else text_codec(r)
                text = new.decode(codec, errors="surrogatepass")
                pairs = family_pairs(r.nameID, contexts[i][0], contexts[i][2], NEW_FAMILY)
                if not unnamed and still_holds(text, pairs, NEW_FAMILY, r.nameID):
                    left["style"] += 1
        whole = os.path.join(work, "whole.ttf")
        line = NO_OLD_FAMILY if unnamed else left_line(left)
        result, seen = renamed_copy(original, whole, [NEW_FAMILY, "/a"], line, problems, thorough)
        if result is None:
            return problems
        for i, (old_record, new_record) in enumerate(zip(names, result["name"].names)):
            new = written[i]
            if new_record.string != new:
                problems.append("/a: record %d (%d %d %d) is %r, expected %r" % (
                    i, old_record.platformID, old_record.langID, old_record.nameID,
                    new_record.string[:80], new[:80]))
        for nid in (1, 4):
            want = written[chosen[nid]].decode("utf-16-be", errors="replace")
            if seen.get(nid) != want:
                problems.append("/a: FreeType reads name %d as %r, expected %r" % (nid, seen.get(nid), want))
        # Desktops: after a plain rename fontconfig lists a family of the
        # original exactly when the line says so, and the PostScript name is
        # the original's; after /a no family, full name or PostScript name
        # holds an old family in any form unless the line counts records left.
        before, plain, after = (fc_names(f) for f in (path, os.path.join(work, "out.ttf"), whole))
        if before is None or plain is None or after is None:
            problems.append("fc-query refuses a font")
        else:
            listed = [f for f in plain[0] if f in before[0] and f != NEW_FAMILY]
            if bool(listed) != bool(desktop_line(names, chosen)):
                problems.append("plain: fontconfig lists %r, the line is %r" % (listed, desktop_line(names, chosen)))
            # fontconfig makes one of the family where the record's won't do.
            recorded = {group_text(r) for r in names if r.nameID == 6}
            if before[2] in recorded and plain[2] != before[2]:
                problems.append("plain: the PostScript name became %r" % plain[2])
            listed = [f for f in after[0] if f in before[0] and f != NEW_FAMILY]
            if listed and not line:
                problems.append("/a: fontconfig lists %r and no line says why" % listed)
            olds = [f for families, _, _ in groups.values() for f in families]
            for nid, name in [(4, f) for f in after[1]] + [(6, after[2])]:
                if not unnamed and not line and still_holds(
                        name, family_pairs(nid, olds, [], NEW_FAMILY), NEW_FAMILY, nid):
                    problems.append("/a: fontconfig shows %r (name ID %d) and no line says why" % (name, nid))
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
    """Each font renamed "Eco Fam" with /a, and renamed so again after a
    rename to a family whose letters a PostScript name can't hold: fontconfig
    reads the same names both ways."""
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, want in NAMED:
            path = os.path.join("/usr/share/fonts/truetype", name)
            out = os.path.join(work, os.path.basename(name))
            accented = out + ".accented.ttf"
            for source, via in ((path, None), (accented, ["\u00c4rger", "\u00c9lan"])):
                if via:
                    run([path, accented] + via + ["/a", "/r"], work)
                done = run([source, out, "Eco", "Fam", "/a", "/r"], work)
                query = subprocess.run(["fc-query", "-f", "%{family}|%{fullname}|%{postscriptname}", out],
                                       capture_output=True, text=True)
                if done.returncode != 0 or query.stdout != want or screen_lines(done.stderr):
                    failed += 1
                    print("FAIL %s /a%s: exit %d, %r, fontconfig reads %r, expected %r"
                          % (path, " after %s" % " ".join(via) if via else "", done.returncode,
                             screen_lines(done.stderr), query.stdout, want))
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
    if len(files) < 2000:
        print("expected the font packages to be installed, found %d fonts" % len(files))
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
        for (path, _), problems in zip(files, pool.map(check, files)):
            if problems:
                failed += 1
                print("FAIL %s" % path)
                for p in problems[:10]:
                    print("     %s" % p)
    print("%d fonts checked in %d parallel runs, %d failed" % (len(files), JOBS, failed))
    named = check_named()
    characters = check_characters()
    blank = check_blank_family()
    return 1 if failed or named or characters or blank else 0


if __name__ == "__main__":
    sys.exit(main())
