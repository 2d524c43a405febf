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
from testkit import expected_listing, font_files, word_sum

# Absolute: each run works in a directory of its own.
GLYPHTAG, FT_NAMES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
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


# Capitals and small letters of Latin (to Latin Extended-A and Latin Extended
# Additional), Greek, Cyrillic and Armenian, as the program has them:
# (first, last, kind), a pair kind giving a capital at an even or odd code
# and its small letter after it.
CASE_RANGES = (
    (0x41, 0x5A, "capital"), (0x61, 0x7A, "small"), (0xC0, 0xD6, "capital"),
    (0xD8, 0xDE, "capital"), (0xDF, 0xF6, "small"), (0xF8, 0xFF, "small"),
    (0x100, 0x137, "even"), (0x138, 0x138, "small"), (0x139, 0x148, "odd"),
    (0x149, 0x149, "small"), (0x14A, 0x177, "even"), (0x178, 0x178, "capital"),
    (0x179, 0x17E, "odd"), (0x17F, 0x17F, "small"), (0x386, 0x386, "capital"),
    (0x388, 0x38A, "capital"), (0x38C, 0x38C, "capital"), (0x38E, 0x38F, "capital"),
    (0x390, 0x390, "small"), (0x391, 0x3A1, "capital"), (0x3A3, 0x3AB, "capital"),
    (0x3AC, 0x3CE, "small"), (0x400, 0x42F, "capital"), (0x430, 0x45F, "small"),
    (0x460, 0x481, "even"), (0x48A, 0x4BF, "even"), (0x4C0, 0x4C0, "capital"),
    (0x4C1, 0x4CE, "odd"), (0x4CF, 0x4CF, "small"), (0x4D0, 0x52F, "even"),
    (0x531, 0x556, "capital"), (0x561, 0x587, "small"), (0x1E00, 0x1EFF, "even"))


def letter_case(c):
    """1 for a capital, -1 for a small letter, 0 for anything else."""
    u = ord(c)
    for first, last, kind in CASE_RANGES:
        if first <= u <= last:
            if kind in ("even", "odd"):
                return 1 if (u % 2 == 0) == (kind == "even") else -1
            return 1 if kind == "capital" else -1
    return 0


def upper(c):
    return letter_case(c) > 0


def lower(c):
    return letter_case(c) < 0


UNSPACED = ((0x0E00, 0x0E7F), (0x2E80, 0x2FDF), (0x3005, 0x3007), (0x3021, 0x3029),
            (0x3040, 0x30FF), (0x31F0, 0x31FF), (0x3400, 0x4DBF), (0x4E00, 0x9FFF),
            (0xF900, 0xFAFF), (0xFF66, 0xFF9F), (0x20000, 0x3FFFF))


def unspaced(c):
    """Thai, Han and kana: scripts that write no spaces between words."""
    return any(low <= ord(c) <= high for low, high in UNSPACED)


def word_at(text, pos, part):
    """part stands at pos as a whole word or field: no letter or digit before
    it (or a lower-case letter run into its capital), none after it (or a
    capital that starts a word: after a part ending in a capital, only one
    before a small letter); the edges of Thai, Han and kana are always edges."""
    if not part or not text.startswith(part, pos):
        return False
    end = pos + len(part)
    starts = (pos == 0 or not word_unit(text[pos - 1]) or (lower(text[pos - 1]) and upper(part[0]))
              or unspaced(part[0]))
    capital_starts = end < len(text) and upper(text[end]) and (
        not upper(part[-1]) or (end + 1 < len(text) and lower(text[end + 1])))
    ends = end == len(text) or not word_unit(text[end]) or capital_starts or unspaced(part[-1])
    return starts and ends


def holds_word(text, part):
    return any(word_at(text, i, part) for i in range(len(text)))


BLANKS = " \t\u00a0\u3000"


def without_blanks_around(text):
    return text.strip(BLANKS)


def units(text):
    """The text's length in UTF-16 code units."""
    return sum(2 if ord(c) > 0xFFFF else 1 for c in text)


def first_units(text, n, whole_pairs=False):
    """The text's first n UTF-16 code units; a pair cut in two leaves its high
    half, unless whole_pairs, which drops it."""
    out, count = [], 0
    for c in text:
        width = 2 if ord(c) > 0xFFFF else 1
        if count + width > n:
            if width == 2 and count < n and not whole_pairs:
                out.append(chr(0xD800 + ((ord(c) - 0x10000) >> 10)))
            break
        out.append(c)
        count += width
    return "".join(out)


def within_shown_limit(text):
    """A shown name without blanks around it, cut at 255 code units (a pair
    whole or dropped), and no blank at its end after the cut."""
    out = without_blanks_around(text)
    if units(out) <= 255:
        return out
    return without_blanks_around(first_units(out, 255, whole_pairs=True))


def within_name_limit(text):
    """The selected names' limit: 255 code units, a pair whole or dropped,
    and after a cut no space at the end."""
    if units(text) <= 255:
        return text
    return first_units(text, 255, whole_pairs=True).rstrip(" ")


def add_once(items, text):
    if text and text not in items:
        items.append(text)


def without_spaces(text):
    return text.replace(" ", "")


def group_text(record):
    """A record's text for its group: its own, or UTF-16 for Microsoft US English."""
    codec = text_codec(record)
    data = record.string
    if codec and not (codec == "utf-16-be" and len(data) % 2):
        return data.decode(codec, errors="surrogatepass")
    if record.platformID == 3 and record.langID == 0x0409:
        return utf16_text(data)
    return None


def with_modifier(text, at):
    """Where the style at `at` starts with a weight's modifier glued before
    it ("Semi" of "SemiBold" in the style "Bold")."""
    for modifier in ("Semi", "Demi", "Extra", "Ultra"):
        if at >= len(modifier) and text[at - len(modifier):at] == modifier:
            return at - len(modifier)
    return at


def family_before_style(family, styles):
    """The family before a style that ends it (as written or without its
    spaces) at a word's edge, when that part names a family; else ""."""
    core, longest = "", 0
    for style in styles:
        for suffix in (style, without_spaces(style)):
            if not suffix or len(suffix) >= len(family) or len(suffix) <= longest \
                    or not family.endswith(suffix):
                continue
            before = family[:with_modifier(family, len(family) - len(suffix))]
            if not before:
                continue
            last = before[-1]
            edge = last in BLANKS or last in "-_" or (word_unit(last) and upper(family[len(before)]))
            before = before.rstrip(BLANKS + "-_")
            if not edge or not names_a_family(before):
                continue
            core, longest = without_blanks_around(before), len(suffix)
    return core


def family_groups(names):
    """(platform, language) -> (families, styles, longer families), in the
    order the records name them, Microsoft US English first: every ID 16 and
    every ID 1 that names a family, without the blanks around it (an ID 1
    that holds an ID 16 is a longer family); a family ending in a style of
    any group gives the part before it, the whole being a longer family;
    styles are every ID 2 and 17."""
    seen = {(3, 0x0409): ([], [], [])}
    for r in names:
        if r.nameID not in (1, 2, 16, 17):
            continue
        text = group_text(r)
        if text is None:
            continue
        typographic, family, style = seen.setdefault((r.platformID, r.langID), ([], [], []))
        name = without_blanks_around(first_units(text, 255))
        if r.nameID == 16 and names_a_family(name):
            add_once(typographic, name)
        if r.nameID == 1 and names_a_family(name):
            add_once(family, name)
        if r.nameID in (2, 17):
            add_once(style, text)
    # A style of any platform or language may end a family ("Lato Light" of
    # the Macintosh records beside the Microsoft ID 17 "Light").
    every_style = []
    for _, _, styles in seen.values():
        for s in styles:
            add_once(every_style, s)
    groups = {}
    for key, (typographic, family, styles) in seen.items():
        families, longer = [], []

        def add_family(f):
            core = family_before_style(f, every_style)
            if core:
                add_once(families, core)
                add_once(longer, f)
            else:
                add_once(families, f)

        for t in typographic:
            add_family(t)
        for f in family:
            if not any(holds_word(f, t) for t in typographic):
                add_family(f)
            elif f not in typographic:
                add_once(longer, f)  # the typographic family and more: "EB Garamond 08"
        groups[key] = (families, list(styles), longer, list(typographic))
    return groups


def font_context(groups):
    """(old families, styles, longer families) of every record: those of
    every group; a family name that is another family and more words is a
    longer one, a typographic family never."""
    families, styles, longer, typographic = [], [], [], []
    for group_families, group_styles, group_longer, group_typographic in groups.values():
        typographic += group_typographic
        for f in group_families:
            if names_a_family(f):
                add_once(families, f)
        for s in group_styles:
            add_once(styles, s)
        for f in group_longer:
            add_once(longer, f)
    olds = []
    for f in families:
        if f not in typographic and any(len(g) < len(f) and f.startswith(g) and holds_word(f, g)
                                        for g in families):
            add_once(longer, f)
        else:
            add_once(olds, f)
    return olds, styles, longer


def style_part_at(text, nid, styles):
    if nid not in (3, 4, 6, 18):
        return len(text)
    at = len(text)
    for style in styles:
        for part in (" " + style, "-" + style, "-" + without_spaces(style)):
            if style and len(part) < len(text) and text.endswith(part):
                at = min(at, len(text) - len(part))
    return at


def glued_style_at(text, styles):
    """Where a style glued on at the end of a PostScript name starts."""
    at = len(text)
    for style in styles:
        glued = without_spaces(style)
        if glued and len(glued) < len(text) and upper(glued[0]) and text.endswith(glued):
            at = min(at, with_modifier(text, len(text) - len(glued)))
    return at


def ps_words(family):
    """The family in PostScript characters, its words one space apart."""
    kept = "".join(c for c in family if c == " " or (0x20 < ord(c) < 0x7F and c not in PS_FORBIDDEN))
    return " ".join(kept.split())


STYLE_WORDS = {"Thin", "Hairline", "ExtraLight", "UltraLight", "Light", "Book", "Regular",
               "Normal", "Roman", "Medium", "SemiBold", "DemiBold", "Demi", "Bold", "ExtraBold",
               "UltraBold", "Black", "Heavy", "Italic", "Oblique", "Condensed", "SemiCondensed",
               "Narrow", "Expanded", "Extended", "Wide"}


def style_word(word, styles):
    return word in STYLE_WORDS or any(
        word == without_spaces(s) or word in s.split(" ") for s in styles)


def only_style_words(words, styles):
    return all(style_word(w, styles) for w in words.split(" ") if w)


def glued_name(nid, text):
    """The unique ID and PostScript names, and a full name without a space."""
    return nid in JOINED or (nid in (4, 18) and " " not in text)


def forms(family, target, nid, glued, styles):
    """(form, what it becomes) of one family in a record: as written; in a
    glued name also with its spaces dropped or written as _ or -, as written
    and in PostScript characters (unless those are empty or only style words
    of another text); a PostScript name gets PostScript forms."""
    to = ps_words(target) if nid in POSTSCRIPT else target
    pairs = [(family, without_spaces(to) if nid in POSTSCRIPT else target)]
    if glued:
        words = ps_words(family)
        ps_form = words and (words == family or not only_style_words(words, styles))
        for base in (family, words if ps_form else family):
            for sep in ("", "_", "-"):
                pairs.append((base.replace(" ", sep), to.replace(" ", sep)))
    return pairs


def replace_words(text, pairs, limit, nid=1):
    """The text with each form replaced, and where the last replacement ends."""
    out, i, last = "", 0, 0
    while i < len(text):
        for old, new in pairs:
            if i + len(old) <= limit and word_at(text, i, old):
                i += len(old)
                # A unique ID glues the new family to a hyphen and the style.
                glued = nid == 3 and i == limit < len(text) and text[i] == "-"
                out += without_spaces(new) if glued else new
                last = len(out)
                break
        else:
            out += text[i]
            i += 1
    return out, last


def family_pairs(nid, glued, context, new):
    """Every form of the old families (and in glued names of the longer family
    names, each with the new family in it), longest first, once each."""
    olds, styles, longer = context
    pairs = []
    for o in olds:
        pairs += forms(o, new, nid, glued, styles)
    if glued:
        for family in longer:
            pairs += forms(family, replace_words(family, [(o, new) for o in olds], len(family))[0],
                           nid, glued, styles)
    seen, once = set(), []
    for old, to in pairs:
        if old and old not in seen:
            seen.add(old)
            once.append((old, to))
    once.sort(key=lambda pair: -len(pair[0]))
    return once


def still_holds(text, pairs, new):
    """A form of an old family stands in the text, but inside a form of the new one."""
    news = sorted([new, without_spaces(new)] + [to for _, to in pairs], key=lambda f: -len(f))
    i = 0
    while i < len(text):
        skip = next((f for f in news if word_at(text, i, f)), None)
        if skip:
            i += len(skip)
        elif any(word_at(text, i, old) for old, _ in pairs):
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


def cut_postscript_name(renamed, nid, new, last, styles):
    """A PostScript name cut to 63 characters in the new family's last form
    alone, where the rest fits; else in the family part before the style."""
    words = ps_words(new)
    at, length = -1, 0
    for sep in ("", "_", "-"):
        form = words.replace(" ", sep)
        found = renamed.rfind(form) if form else -1
        if found > at:
            at, length = found, len(form)
    if at >= 0 and len(renamed) - length < 63:
        keep = 63 - (len(renamed) - length)
        return renamed[:at + keep] + renamed[at + length:]
    at = min(style_part_at(renamed, nid, styles), glued_style_at(renamed, styles))
    if at == len(renamed) and "-" in renamed:
        at = renamed.rindex("-")
    if at == len(renamed):
        at = last  # a style glued on without a hyphen
    suffix = renamed[at:]
    return renamed[:63 - len(suffix)] + suffix if len(suffix) < 63 else renamed[:63]


def family_rule(record, context, new, as_utf16=False):
    """(fate, new bytes) of one record: clear, renamed, id, encoding,
    characters, postscript, style."""
    olds = [o for o in context[0] if names_a_family(o)]
    if not olds:
        return "clear", None
    nid, styles = record.nameID, context[1]
    named = (olds, styles, context[2])
    codec = "utf-16-be" if as_utf16 else text_codec(record)
    data = record.string
    if codec is None or (codec == "utf-16-be" and len(data) % 2):
        held = nid in (1, 16, 21) and other_family(data, new)
        for o in olds:
            if holds_word(new, o):
                continue
            held = held or any(bytes_hold(data, f) for f, _ in forms(o, new, nid, nid in JOINED, styles)
                               if f)
        if not held:
            return "clear", None
        return ("encoding" if nid in RULED else "id"), None
    text = data.decode(codec, errors="surrogatepass")
    pairs = family_pairs(nid, glued_name(nid, text), named, new)
    if not any(holds_word(text, old) for old, _ in pairs):
        return "clear", None
    news = still_holds(text, pairs, new)
    if nid not in RULED:
        return ("id" if news else "clear"), None
    if nid in POSTSCRIPT and not ps_words(new):
        return "postscript", None
    renamed, last = replace_words(text, pairs, style_part_at(text, nid, styles), nid)
    if renamed == text and news:
        return "style", None
    if nid in POSTSCRIPT and len(renamed) > 63:
        renamed = cut_postscript_name(renamed, nid, new, last, styles)
    if nid in (1, 4, 16, 18, 21):
        renamed = within_shown_limit(renamed)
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
               ("style", "in a style part"), ("unchanged", "in an unchanged PostScript name"),
               ("unchanged_full", "in an unchanged full name")]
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
    # As a run wrote it, the form may be glued into a longer word ("ZqMTR").
    return any(holds_word(text, form) or (len(form) > 1 and form in text)
               for form in (words.replace(" ", sep) for sep in ("", "_", "-")) if form)


def unchanged_reason(record, new):
    """Why a record the rule left clear still names the old family, or None:
    a PostScript name without the new family's PostScript form, or a full
    name that names a family but holds neither the new family nor that form."""
    if record.nameID == 6 and not holds_new_postscript(record, new):
        return "unchanged"
    codec = text_codec(record)
    if record.nameID in (4, 18) and codec and not (codec == "utf-16-be" and len(record.string) % 2):
        text = record.string.decode(codec, errors="surrogatepass")
        if names_a_family(text) and not holds_word(text, new) and not holds_new_postscript(record, new):
            return "unchanged_full"
    return None


def ots_accepts(path):
    return subprocess.run(["ots-sanitize", path, os.devnull], capture_output=True).returncode == 0


def run(args, cwd):
    return subprocess.run([GLYPHTAG] + args, cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL)


def instance_prefix(new):
    """The new family as a variable font's instances take it: its ASCII letters and digits."""
    return "".join(c for c in new if c.isascii() and c.isalnum())


def instances_share_name(original, names, new):
    """A variable font without a variations prefix (ID 25) whose new family
    is no such prefix: its named instances would share one PostScript name."""
    return "fvar" in original and not any(r.nameID == 25 for r in names) and \
        instance_prefix(new) != new


def added_record(original, names, new):
    """The record /a adds where the instances would share one PostScript
    name, as (index, key, bytes); None when it adds none."""
    prefix = instance_prefix(new)
    if not instances_share_name(original, names, new) or not prefix or len(names) >= 0xFFFF:
        return None
    key = (3, 1, 0x0409, 25)
    # Among the records in their sorted order.
    at = next((i for i, r in enumerate(names)
               if key < (r.platformID, r.platEncID, r.langID, r.nameID)), len(names))
    return at, key, prefix.encode("utf-16-be")


def without_added(records, added):
    """The output's records but the added one, to pair with the original's."""
    if added is None or len(records) <= added[0]:
        return list(records)
    return records[:added[0]] + records[added[0] + 1:]


def read_back(original, out, problems, thorough=True, added=None):
    """The output as fontTools reads it (None when it refuses it), checked for
    its sums, unchanged tables and records (but the one record `added`, as
    added_record gives it), FreeType and (thorough) the OpenType Sanitizer;
    the FreeType names of platform 3 / US English by name ID."""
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
    if added is not None:
        if len(new_names) != len(names) + 1:
            problems.append("record count %d, expected %d with the added record"
                            % (len(new_names), len(names) + 1))
        else:
            r = new_names[added[0]]
            if (r.platformID, r.platEncID, r.langID, r.nameID) != added[1] or r.string != added[2]:
                problems.append("record %d is (%d %d %d %d) %r, expected the added %r %r" % (
                    added[0], r.platformID, r.platEncID, r.langID, r.nameID, r.string,
                    added[1], added[2]))
        new_names = without_added(new_names, added)
    elif len(new_names) != len(names):
        problems.append("record count changed")
    for i, (old, new) in enumerate(zip(names, new_names)):
        if (old.platformID, old.platEncID, old.langID, old.nameID) != \
                (new.platformID, new.platEncID, new.langID, new.nameID):
            problems.append("record %d changed identity" % i)
    for tag in original.reader.keys():
        try:
            before, after = original.reader[tag], result.reader[tag]
        except Exception as e:  # noqa: BLE001 - a table past the file's end, say
            problems.append("fontTools can't read table %s of the output: %r" % (tag, e))
            continue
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


def renamed_copy(original, out, words, line, problems, thorough, added=None):
    """Renames the original into `out` with these words; checks the run's
    line on the screen (or lines, given as a list; or none), the output as
    read back, and that renaming the output again the same way gives the
    same bytes."""
    work = os.path.dirname(out)
    done = run([original.reader.file.name, out] + words, work)
    if done.returncode != 0:
        problems.append("%r: exit %d: %r" % (words, done.returncode, done.stderr[-200:]))
        return None, {}
    lines = line if isinstance(line, list) else [line] if line else []
    if screen_lines(done.stderr) != lines:
        problems.append("%r: the screen says %r, expected %r" % (words, screen_lines(done.stderr), lines))
    result, seen = read_back(original, out, problems, thorough, added)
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
        full = within_name_limit(NEW_FAMILY if style in ("Regular", "Normal") else NEW_FAMILY + " " + style)
        new_text = {1: NEW_FAMILY, 4: full}
        groups = family_groups(names)
        selected = {chosen[1], chosen[4]}
        context = font_context(groups)
        fates = [family_rule(r, context, NEW_FAMILY, as_utf16=i in selected)
                 for i, r in enumerate(names)]
        unnamed = not any(families for families, _, _, _ in groups.values())
        if unnamed:
            fates = [("clear", None)] * len(names)
        # A variable font's instances take their PostScript names from the
        # family records when it has no ID 25: a new family that is no such
        # prefix gets one with /a, and a line without /a where no ID 16 is.
        added = None if unnamed else added_record(original, names, NEW_FAMILY)
        plain_lines = [line for line in [desktop_line(names, chosen)] if line]
        if instances_share_name(original, names, NEW_FAMILY) and not any(r.nameID == 16 for r in names):
            plain_lines.append(INSTANCES_SHARE_NAME)

        # Without /a: the three names, and the lines on what desktops will still list.
        result, seen = renamed_copy(original, os.path.join(work, "out.ttf"), [NEW_FAMILY],
                                    plain_lines, problems, thorough)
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
                "unchanged": 0, "unchanged_full": 0}
        written = []
        for i, (fate, new) in enumerate(fates):
            r = names[i]
            if i in selected and fate != "renamed":
                new = new_text[r.nameID].encode("utf-16-be", errors="surrogatepass")
            elif fate != "renamed":
                new = r.string
                if i not in selected and fate in left:
                    left[fate] += 1
                # A PostScript or full name left without the new family still names the old one.
                reason = unchanged_reason(r, NEW_FAMILY) if fate == "clear" and not unnamed else None
                if i not in selected and reason:
                    left[reason] += 1
            written.append(new)
            if fate == "renamed" or i in selected:
                codec = "utf-16-be" if i in selected else text_codec(r)
                text = new.decode(codec, errors="surrogatepass")
                pairs = family_pairs(r.nameID, glued_name(r.nameID, text), context, NEW_FAMILY)
                if not unnamed and still_holds(text, pairs, NEW_FAMILY):
                    left["style"] += 1
        whole = os.path.join(work, "whole.ttf")
        line = NO_OLD_FAMILY if unnamed else left_line(left)
        result, seen = renamed_copy(original, whole, [NEW_FAMILY, "/a"], line, problems, thorough,
                                    added)
        if result is None:
            return problems
        for i, (old_record, new_record) in enumerate(zip(names, without_added(result["name"].names, added))):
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
            olds = [f for families, _, _, _ in groups.values() for f in families]
            for nid, name in [(4, f) for f in after[1]] + [(6, after[2])]:
                if not unnamed and not line and still_holds(name, family_pairs(
                        nid, glued_name(nid, name), (olds, context[1], []), NEW_FAMILY), NEW_FAMILY):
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
INSTANCES_SHARE_NAME = "The named instances will share one PostScript name; /a keeps them apart."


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
