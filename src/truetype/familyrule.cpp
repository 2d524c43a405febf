// The family rule of "/a" for one record: where an old family stands as a
// word or field, in which of its forms (spaced, glued, its PostScript
// forms), and what it becomes there; the style part that is never the
// family, and a PostScript name's cut.
#include "truetype/familyrule.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A letter or a digit as far as words go (half a character past the basic
// plane counts as one).
bool IsWordUnit(char16_t c) { return MayBeLetterOrDigit(c) || IsSurrogate(c); }

// Capitals and small letters of the scripts family names use (Latin,
// Greek, Cyrillic, Armenian): enough to see where a word starts in a glued
// name. Much of Latin Extended and Cyrillic pairs a capital with the small
// letter after it, from an even or an odd code.
enum class LetterCase { Capital, Small, PairsFromEven, PairsFromOdd };
struct CaseRange {
  char16_t first, last;
  LetterCase letters;
};
constexpr CaseRange kCaseRanges[] = {
    {u'A', u'Z', LetterCase::Capital},         {u'a', u'z', LetterCase::Small},
    {0xC0, 0xD6, LetterCase::Capital},         {0xD8, 0xDE, LetterCase::Capital},
    {0xDF, 0xF6, LetterCase::Small},           {0xF8, 0xFF, LetterCase::Small},
    {0x100, 0x137, LetterCase::PairsFromEven}, {0x138, 0x138, LetterCase::Small},
    {0x139, 0x148, LetterCase::PairsFromOdd},  {0x149, 0x149, LetterCase::Small},
    {0x14A, 0x177, LetterCase::PairsFromEven}, {0x178, 0x178, LetterCase::Capital},
    {0x179, 0x17E, LetterCase::PairsFromOdd},  {0x17F, 0x17F, LetterCase::Small},
    {0x386, 0x386, LetterCase::Capital},       {0x388, 0x38A, LetterCase::Capital},
    {0x38C, 0x38C, LetterCase::Capital},       {0x38E, 0x38F, LetterCase::Capital},
    {0x390, 0x390, LetterCase::Small},         {0x391, 0x3A1, LetterCase::Capital},
    {0x3A3, 0x3AB, LetterCase::Capital},       {0x3AC, 0x3CE, LetterCase::Small},
    {0x400, 0x42F, LetterCase::Capital},       {0x430, 0x45F, LetterCase::Small},
    {0x460, 0x481, LetterCase::PairsFromEven}, {0x48A, 0x4BF, LetterCase::PairsFromEven},
    {0x4C0, 0x4C0, LetterCase::Capital},       {0x4C1, 0x4CE, LetterCase::PairsFromOdd},
    {0x4CF, 0x4CF, LetterCase::Small},         {0x4D0, 0x52F, LetterCase::PairsFromEven},
    {0x531, 0x556, LetterCase::Capital},       {0x561, 0x587, LetterCase::Small},
    {0x1E00, 0x1EFF, LetterCase::PairsFromEven},
};

// 1 for a capital, -1 for a small letter, 0 for anything else.
int CaseOf(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? 1 : c >= u'a' && c <= u'z' ? -1 : 0;  // the common case
  for (const CaseRange& r : kCaseRanges) {
    if (c < r.first || c > r.last) continue;
    switch (r.letters) {
      case LetterCase::Capital: return 1;
      case LetterCase::Small: return -1;
      case LetterCase::PairsFromEven: return c % 2 == 0 ? 1 : -1;
      case LetterCase::PairsFromOdd: return c % 2 == 1 ? 1 : -1;
    }
  }
  return 0;
}

bool IsUpper(char16_t c) { return CaseOf(c) > 0; }
bool IsLower(char16_t c) { return CaseOf(c) < 0; }

// Han, kana and Thai, whose words stand without spaces between them.
bool IsUnspacedScript(char16_t c) {
  return (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x2E80 && c <= 0x2FDF) ||
         (c >= 0x3005 && c <= 0x3007) || (c >= 0x3021 && c <= 0x3029) ||
         (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// The high halves of the ideographs past the basic plane (U+20000 to U+3FFFF).
bool IsIdeographHigh(char16_t c) { return c >= 0xD840 && c <= 0xD8BF; }

bool StartsUnspaced(const std::u16string& part) {
  return IsUnspacedScript(part.front()) || IsIdeographHigh(part.front());
}

bool EndsUnspaced(const std::u16string& part) {
  const size_t n = part.size();
  return IsUnspacedScript(part[n - 1]) ||
         (n >= 2 && IsIdeographHigh(part[n - 2]) && part[n - 1] >= 0xDC00 && part[n - 1] <= 0xDFFF);
}

// Whether `part` stands at `pos` as a whole word or field: before it no
// letter or digit, or a lower-case letter run into its capital (a vendor's
// name glued to the family, "SIL InternationalSalaowu"); after it no letter
// or digit, or a capital that starts the next glued word
// ("DejaVuSerifCondensed"). After a part that ends in a capital, only a
// capital before a small letter starts one ("ZqMTBold"), so the family
// "ONE" is not in "ONEX Bold" nor "A" in "ALIF". Not in "NONE" either. An
// edge in Han, kana or Thai is always a word's edge: those scripts write
// no spaces ("明朝" in "明朝体").
bool WordAt(const std::u16string& text, size_t pos, const std::u16string& part) {
  if (part.empty() || text.compare(pos, part.size(), part) != 0) return false;
  const bool starts = pos == 0 || !IsWordUnit(text[pos - 1]) ||
                      (IsLower(text[pos - 1]) && IsUpper(part.front())) || StartsUnspaced(part);
  const size_t end = pos + part.size();
  const bool capitalStartsWord =
      IsUpper(text[end]) &&
      (!IsUpper(part.back()) || (end + 1 < text.size() && IsLower(text[end + 1])));
  const bool ends = end == text.size() || !IsWordUnit(text[end]) || capitalStartsWord ||
                    EndsUnspaced(part);
  return starts && ends;
}

// Printable ASCII but the space and the PostScript delimiters.
bool IsPostScriptCharacter(char16_t c) {
  return c > 0x20 && c < 0x7F && std::u16string_view(u"[](){}<>/%").find(c) == std::u16string_view::npos;
}

// A family as a PostScript name can hold it: without what it can't hold,
// its words one space apart ("API PHONÉTIQUE" is "API PHONTIQUE").
std::u16string PostScriptWords(const std::u16string& family) {
  std::u16string out;
  for (const char16_t c : family) {
    if (c == u' ' ? !out.empty() && out.back() != u' ' : IsPostScriptCharacter(c)) out += c;
  }
  if (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// Its words glued (`separator` 0) or joined by it.
std::u16string Separated(const std::u16string& words, char16_t separator) {
  std::u16string out;
  for (const char16_t c : words) {
    if (c != u' ') {
      out += c;
    } else if (separator != 0) {
      out += separator;
    }
  }
  return out;
}

std::u16string WithoutSpaces(const std::u16string& text) { return Separated(text, 0); }

// The name IDs the rule renames the family in.
bool UnderTheRule(uint16_t nameId) {
  return nameId == kNameIdFamily || nameId == kNameIdFull || nameId == kNameIdUniqueId ||
         nameId == kNameIdPostScript || nameId == kNameIdTypoFamily ||
         nameId == kNameIdCompatibleFull || nameId == kNameIdWwsFamily ||
         nameId == kNameIdVariationsPrefix;
}

// Names whose words are glued: the unique ID and the PostScript names.
bool JoinedForm(uint16_t nameId) {
  return nameId == kNameIdUniqueId || nameId == kNameIdPostScript ||
         nameId == kNameIdVariationsPrefix;
}

// Names of PostScript characters, at most 63 of them.
bool PostScriptName(uint16_t nameId) {
  return nameId == kNameIdPostScript || nameId == kNameIdVariationsPrefix;
}

bool IsFamilyName(uint16_t nameId) {
  return nameId == kNameIdFamily || nameId == kNameIdTypoFamily || nameId == kNameIdWwsFamily;
}

// Where the style part at the end of a full or PostScript name starts: a
// space or a hyphen and one of the styles ("Bold Bold" is the family Bold
// in the style Bold); text.size() when there is none.
size_t StylePartAt(const std::u16string& text, uint16_t nameId,
                   const std::vector<std::u16string>& styles) {
  if (nameId != kNameIdUniqueId && nameId != kNameIdFull && nameId != kNameIdPostScript &&
      nameId != kNameIdCompatibleFull) {
    return text.size();
  }
  size_t at = text.size();
  for (const std::u16string& style : styles) {
    for (const std::u16string& part :
         {u" " + style, u"-" + style, u"-" + WithoutSpaces(style)}) {
      if (style.empty() || part.size() >= text.size()) continue;
      if (text.compare(text.size() - part.size(), part.size(), part) == 0) {
        at = std::min(at, text.size() - part.size());
      }
    }
  }
  return at;
}

// Where a style word glued to a style starts with its modifier: the "Semi"
// of "SemiBold" in the style "Bold" is no part of the family.
size_t WithModifier(const std::u16string& text, size_t at) {
  for (const std::u16string_view modifier : {u"Semi", u"Demi", u"Extra", u"Ultra"}) {
    if (at >= modifier.size() && text.compare(at - modifier.size(), modifier.size(), modifier) == 0) {
      return at - modifier.size();
    }
  }
  return at;
}

// Where a style glued on at the end of a PostScript name starts
// ("RobotoBlackItalic" in the style "Black Italic"); text.size() when none is.
size_t GluedStyleAt(const std::u16string& text, const std::vector<std::u16string>& styles) {
  size_t at = text.size();
  for (const std::u16string& style : styles) {
    const std::u16string glued = WithoutSpaces(style);
    if (glued.empty() || glued.size() >= text.size() || !IsUpper(glued.front())) continue;
    const size_t start = text.size() - glued.size();
    if (text.compare(start, glued.size(), glued) == 0) at = std::min(at, WithModifier(text, start));
  }
  return at;
}

// The names a desktop shows, spaced and of at most 255 characters.
bool ShownName(uint16_t nameId) {
  return nameId == kNameIdFamily || nameId == kNameIdFull || nameId == kNameIdTypoFamily ||
         nameId == kNameIdCompatibleFull || nameId == kNameIdWwsFamily;
}

// A shown name without blanks around it, cut at 255 characters (a surrogate
// pair kept whole or dropped) and after the cut without a blank at its end.
std::u16string WithinShownLimit(const std::u16string& text) {
  std::u16string out = WithoutBlanksAround(text);
  if (out.size() <= kShortStringMax) return out;
  size_t cut = kShortStringMax;
  if (IsSurrogate(out[cut - 1]) && out[cut - 1] < 0xDC00) --cut;
  return WithoutBlanksAround(out.substr(0, cut));
}

void AddReplacement(Replacements& pairs, const std::u16string& from, const std::u16string& to) {
  if (from.empty()) return;
  for (const auto& pair : pairs) {
    if (pair.first == from) return;
  }
  pairs.emplace_back(from, to);
}

// A text's words, as its spaces part them.
std::vector<std::u16string> SpacedWords(const std::u16string& text) {
  std::vector<std::u16string> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(u' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The words of the standard weights, widths and slopes: a PostScript form
// that is only such words is no family's ("Light" of the family "Σ Light").
bool IsStyleWord(const std::u16string& word, const std::vector<std::u16string>& styles) {
  static const char16_t* const kWords[] = {
      u"Thin", u"Hairline", u"ExtraLight", u"UltraLight", u"Light", u"Book", u"Regular",
      u"Normal", u"Roman", u"Medium", u"SemiBold", u"DemiBold", u"Demi", u"Bold", u"ExtraBold",
      u"UltraBold", u"Black", u"Heavy", u"Italic", u"Oblique", u"Condensed", u"SemiCondensed",
      u"Narrow", u"Expanded", u"Extended", u"Wide"};
  for (const char16_t* w : kWords) {
    if (word == w) return true;
  }
  for (const std::u16string& style : styles) {
    const std::vector<std::u16string> styleWords = SpacedWords(style);
    if (word == WithoutSpaces(style) ||
        std::find(styleWords.begin(), styleWords.end(), word) != styleWords.end()) {
      return true;
    }
  }
  return false;
}

bool OnlyStyleWords(const std::u16string& text, const std::vector<std::u16string>& styles) {
  const std::vector<std::u16string> words = SpacedWords(text);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::u16string& w) { return IsStyleWord(w, styles); });
}

// A family as written becomes `target`; in a glued name so do its PostScript
// forms (its spaces dropped or written as "_" or "-", as written and without
// what a PostScript name can't hold), each into the same form of the target.
// A PostScript name gets the target's PostScript form only. A form that is
// empty or only style words is none.
void AddForms(Replacements& pairs, const std::u16string& family, const std::u16string& target,
              uint16_t nameId, bool glued, const std::vector<std::u16string>& styles) {
  const bool postScript = PostScriptName(nameId);
  const std::u16string to = postScript ? PostScriptWords(target) : target;
  AddReplacement(pairs, family, postScript ? WithoutSpaces(to) : target);
  if (!glued) return;
  const std::u16string psWords = PostScriptWords(family);
  const bool psForm = !psWords.empty() && (psWords == family || !OnlyStyleWords(psWords, styles));
  for (const std::u16string& base : {family, psForm ? psWords : family}) {
    for (const char16_t separator : {u'\0', u'_', u'-'}) {
      AddReplacement(pairs, Separated(base, separator), Separated(to, separator));
    }
  }
}

// Every old family standing as a word before `limit` replaced, longest
// first, in one left-to-right pass, so a new family that holds an old one is
// not replaced again. In a unique ID a family glued to a hyphen and the
// style part ("Karla-Regular") takes the glued target, as a PostScript name
// does. `lastEnd` gets where the last replacement ends in the result.
std::u16string ReplaceWords(const std::u16string& text, const Replacements& pairs, size_t limit,
                            uint16_t nameId, size_t& lastEnd) {
  std::u16string out;
  lastEnd = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    for (const auto& [from, to] : pairs) {
      if (pos + from.size() <= limit && WordAt(text, pos, from)) {
        pos += from.size();
        const bool glued = nameId == kNameIdUniqueId && pos == limit && pos < text.size() &&
                           text[pos] == u'-';
        out += glued ? WithoutSpaces(to) : to;
        lastEnd = out.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[pos++];
  }
  return out;
}

// Whether a record glyphtag can't read as text mentions a family: as UTF-16,
// or as ASCII bytes, which most single- and multi-byte encodings share.
bool BytesHold(const std::string& bytes, const std::u16string& part) {
  if (part.empty()) return false;
  std::string utf16;
  EncodeText(TextForm::Utf16, part, utf16);
  if (bytes.find(utf16) != std::string::npos) return true;
  std::string ascii;
  for (const char16_t c : part) {
    if (c >= 0x80) return false;
    ascii += static_cast<char>(c);
  }
  return bytes.find(ascii) != std::string::npos;
}

// A PostScript name of more than 63 characters cut in the new family's
// part alone, so that what the font wrote around it (a width, "08", the
// style) stays and the fonts of one family keep names of their own; where
// the rest alone fills the 63, in the family part before the style.
std::u16string CutPostScriptName(const std::u16string& renamed, uint16_t nameId,
                                 const std::u16string& newFamily, size_t lastEnd,
                                 const std::vector<std::u16string>& styles) {
  const std::u16string words = PostScriptWords(newFamily);
  size_t at = std::u16string::npos;
  size_t length = 0;
  for (const char16_t separator : {u'\0', u'_', u'-'}) {
    const std::u16string form = Separated(words, separator);
    const size_t found = form.empty() ? std::u16string::npos : renamed.rfind(form);
    if (found != std::u16string::npos && (at == std::u16string::npos || found > at)) {
      at = found;
      length = form.size();
    }
  }
  // The new family's form is ASCII: a cut inside it splits no pair.
  if (at != std::u16string::npos && renamed.size() - length < kPostScriptNameMax) {
    const size_t keep = kPostScriptNameMax - (renamed.size() - length);
    return renamed.substr(0, at + keep) + renamed.substr(at + length);
  }
  // The family part is cut: a Regular and a Bold keep names of their own,
  // a style glued on without a hyphen ("FooBold", "RobotoBlackItalic") too.
  size_t style = std::min(StylePartAt(renamed, nameId, styles), GluedStyleAt(renamed, styles));
  if (style == renamed.size()) style = std::min(renamed.rfind(u'-'), renamed.size());
  if (style == renamed.size()) style = lastEnd;
  const std::u16string suffix = renamed.substr(style);
  const bool keepsSuffix = suffix.size() < kPostScriptNameMax;
  size_t cut = keepsSuffix ? kPostScriptNameMax - suffix.size() : kPostScriptNameMax;
  if (IsSurrogate(renamed[cut - 1]) && renamed[cut - 1] < 0xDC00) --cut;  // keep pairs whole
  return renamed.substr(0, cut) + (keepsSuffix ? suffix : u"");
}

}  // namespace

bool GluedName(uint16_t nameId, const std::u16string& text) {
  return JoinedForm(nameId) || ((nameId == kNameIdFull || nameId == kNameIdCompatibleFull) &&
                                text.find(u' ') == std::u16string::npos);
}

Replacements FamilyForms(uint16_t nameId, bool glued, const FamilyContext& context,
                         const std::u16string& newFamily) {
  Replacements pairs;
  for (const std::u16string& old : context.oldFamilies) {
    AddForms(pairs, old, newFamily, nameId, glued, context.styles);
  }
  if (glued) {
    Replacements words;
    for (const std::u16string& old : context.oldFamilies) words.emplace_back(old, newFamily);
    for (const std::u16string& family : context.longerFamilies) {
      size_t unused;
      AddForms(pairs, family, ReplaceWords(family, words, family.size(), kNameIdFamily, unused),
               nameId, glued, context.styles);
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first.size() > b.first.size();
  });
  return pairs;
}

bool StillHolds(const std::u16string& text, const Replacements& forms,
                const std::u16string& newFamily) {
  std::vector<std::u16string> news = {newFamily, WithoutSpaces(newFamily)};
  for (const auto& pair : forms) news.push_back(pair.second);
  std::stable_sort(news.begin(), news.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  size_t pos = 0;
  while (pos < text.size()) {
    const auto skip = std::find_if(news.begin(), news.end(), [&](const std::u16string& form) {
      return WordAt(text, pos, form);
    });
    if (skip != news.end()) {
      pos += skip->size();
      continue;
    }
    for (const auto& pair : forms) {
      if (WordAt(text, pos, pair.first)) return true;
    }
    ++pos;
  }
  return false;
}

bool IsOtherFamily(const std::string& bytes, const std::u16string& newFamily) {
  std::string utf16;
  EncodeText(TextForm::Utf16, newFamily, utf16);
  std::string ascii;
  for (const char16_t c : newFamily) ascii += static_cast<char>(c);
  for (const char c : bytes) {
    if (c != '\0' && c != ' ') return bytes != utf16 && bytes != ascii;
  }
  return false;
}

bool HoldsNewPostScriptForm(const NameKey& key, const std::string& bytes,
                            const std::u16string& newFamily) {
  const std::u16string words = PostScriptWords(newFamily);
  std::u16string text;
  const bool decoded = DecodeText(FormOf(key), bytes, text);
  for (const char16_t separator : {u'\0', u'_', u'-'}) {
    const std::u16string form = Separated(words, separator);
    if (form.empty()) continue;
    // The new family as a run wrote it need not stand as a word: glued
    // after a vendor's name ("WineigmaFam" of a family that starts with a
    // Greek capital) or before a capital ("ZqMTR").
    const bool glued = form.size() > 1 && text.find(form) != std::u16string::npos;
    if (decoded ? HoldsWord(text, form) || glued : BytesHold(bytes, form)) return true;
  }
  return false;
}

bool HoldsWord(const std::u16string& text, const std::u16string& part) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (WordAt(text, pos, part)) return true;
  }
  return false;
}

std::u16string FamilyBeforeStyle(const std::u16string& family,
                                 const std::vector<std::u16string>& styles) {
  std::u16string core;
  size_t longest = 0;
  for (const std::u16string& style : styles) {
    for (const std::u16string& suffix : {style, WithoutSpaces(style)}) {
      if (suffix.empty() || suffix.size() >= family.size() || suffix.size() <= longest ||
          family.compare(family.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      std::u16string before =
          family.substr(0, WithModifier(family, family.size() - suffix.size()));
      if (before.empty()) continue;
      // A word's edge: a blank or a hyphen, or a capital glued to the family.
      const char16_t last = before.back();
      const bool edge = IsBlankUnit(last) || last == u'-' || last == u'_' ||
                        (IsWordUnit(last) && IsUpper(family[before.size()]));
      while (!before.empty() && (IsBlankUnit(before.back()) || before.back() == u'-' ||
                                 before.back() == u'_')) {
        before.pop_back();
      }
      if (!edge || !NamesAFamily(before)) continue;
      core = WithoutBlanksAround(before);
      longest = suffix.size();
    }
  }
  return core;
}

FamilyRenaming RenameFamilyIn(const NameKey& key, const std::string& bytes,
                              const FamilyContext& context, const std::u16string& newFamily) {
  // Blanks or punctuation alone are no family: replaced, they would take
  // every space or hyphen of every record.
  FamilyContext named = {{}, context.styles, context.longerFamilies};
  for (const std::u16string& old : context.oldFamilies) {
    if (NamesAFamily(old)) named.oldFamilies.push_back(old);
  }
  if (named.oldFamilies.empty()) return {FamilyFate::Clear, {}};
  const uint16_t id = key.nameId;
  const TextForm form = FormOf(key);
  std::u16string text;
  if (!DecodeText(form, bytes, text)) {
    bool held = IsFamilyName(id) && IsOtherFamily(bytes, newFamily);
    for (const std::u16string& old : named.oldFamilies) {
      // An old family the new one holds is no news in bytes that say which.
      if (HoldsWord(newFamily, old)) continue;
      Replacements forms;
      AddForms(forms, old, newFamily, id, JoinedForm(id), context.styles);
      for (const auto& pair : forms) held = held || BytesHold(bytes, pair.first);
    }
    if (!held) return {FamilyFate::Clear, {}};
    return {UnderTheRule(id) ? FamilyFate::KeptEncoding : FamilyFate::KeptById, {}};
  }
  const Replacements pairs = FamilyForms(id, GluedName(id, text), named, newFamily);
  const bool held = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
    return HoldsWord(text, pair.first);
  });
  if (!held) return {FamilyFate::Clear, {}};
  // The new family itself, as a second run with the same name finds it, is no news.
  const bool news = StillHolds(text, pairs, newFamily);
  if (!UnderTheRule(id)) return {news ? FamilyFate::KeptById : FamilyFate::Clear, {}};
  if (PostScriptName(id) && PostScriptWords(newFamily).empty()) {
    return {FamilyFate::KeptPostScript, {}};
  }
  size_t lastEnd = 0;
  std::u16string renamed =
      ReplaceWords(text, pairs, StylePartAt(text, id, context.styles), id, lastEnd);
  if (renamed == text && news) return {FamilyFate::KeptInStyle, {}};
  if (PostScriptName(id) && renamed.size() > kPostScriptNameMax) {
    renamed = CutPostScriptName(renamed, id, newFamily, lastEnd, context.styles);
  }
  if (ShownName(id)) renamed = WithinShownLimit(renamed);
  FamilyRenaming result = {FamilyFate::Renamed, {}};
  if (!EncodeText(form, renamed, result.bytes)) return {FamilyFate::KeptCharacters, {}};
  return result;
}
