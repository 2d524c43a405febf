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

// ASCII and Latin-1 cases: enough to see a capital glued to a word.
bool IsLower(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }
bool IsUpper(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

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
// ("DejaVuSerifCondensed"; in a spaced name only after a part that does not
// end in a capital, so family "ONE" is not in "ONEX Bold"). Not in "NONE"
// either. An edge in Han, kana or Thai is always a word's edge: those
// scripts write no spaces ("明朝" in "明朝体").
bool WordAt(const std::u16string& text, size_t pos, const std::u16string& part, bool joined) {
  if (part.empty() || text.compare(pos, part.size(), part) != 0) return false;
  const bool starts = pos == 0 || !IsWordUnit(text[pos - 1]) ||
                      (IsLower(text[pos - 1]) && IsUpper(part.front())) || StartsUnspaced(part);
  const size_t end = pos + part.size();
  const bool ends = end == text.size() || !IsWordUnit(text[end]) ||
                    ((joined || !IsUpper(part.back())) && IsUpper(text[end])) ||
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

void AddReplacement(Replacements& pairs, const std::u16string& from, const std::u16string& to) {
  if (from.empty()) return;
  for (const auto& pair : pairs) {
    if (pair.first == from) return;
  }
  pairs.emplace_back(from, to);
}

// A family as written becomes `target`; in a glued name so do its PostScript
// forms (its spaces dropped or written as "_" or "-", as written and without
// what a PostScript name can't hold), each into the same form of the target.
// A PostScript name gets the target's PostScript form only.
void AddForms(Replacements& pairs, const std::u16string& family, const std::u16string& target,
              uint16_t nameId) {
  const bool postScript = PostScriptName(nameId);
  const std::u16string to = postScript ? PostScriptWords(target) : target;
  AddReplacement(pairs, family, postScript ? WithoutSpaces(to) : target);
  if (!JoinedForm(nameId)) return;
  for (const std::u16string& base : {family, PostScriptWords(family)}) {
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
  const bool joined = JoinedForm(nameId);
  std::u16string out;
  lastEnd = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    for (const auto& [from, to] : pairs) {
      if (pos + from.size() <= limit && WordAt(text, pos, from, joined)) {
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

}  // namespace

Replacements FamilyForms(uint16_t nameId, const std::vector<std::u16string>& olds,
                         const std::vector<std::u16string>& longer,
                         const std::u16string& newFamily) {
  Replacements pairs;
  for (const std::u16string& old : olds) AddForms(pairs, old, newFamily, nameId);
  if (JoinedForm(nameId)) {
    Replacements words;
    for (const std::u16string& old : olds) words.emplace_back(old, newFamily);
    for (const std::u16string& family : longer) {
      size_t unused;
      AddForms(pairs, family, ReplaceWords(family, words, family.size(), kNameIdFamily, unused),
               nameId);
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first.size() > b.first.size();
  });
  return pairs;
}

bool StillHolds(const std::u16string& text, const Replacements& forms,
                const std::u16string& newFamily, uint16_t nameId) {
  const bool joined = JoinedForm(nameId);
  std::vector<std::u16string> news = {newFamily, WithoutSpaces(newFamily)};
  for (const auto& pair : forms) news.push_back(pair.second);
  std::stable_sort(news.begin(), news.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  size_t pos = 0;
  while (pos < text.size()) {
    const auto skip = std::find_if(news.begin(), news.end(), [&](const std::u16string& form) {
      return WordAt(text, pos, form, joined);
    });
    if (skip != news.end()) {
      pos += skip->size();
      continue;
    }
    for (const auto& pair : forms) {
      if (WordAt(text, pos, pair.first, joined)) return true;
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
    if (decoded ? HoldsWord(text, form, true) : BytesHold(bytes, form)) return true;
  }
  return false;
}

bool HoldsWord(const std::u16string& text, const std::u16string& part, bool joined) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (WordAt(text, pos, part, joined)) return true;
  }
  return false;
}

FamilyRenaming RenameFamilyIn(const NameKey& key, const std::string& bytes,
                              const FamilyContext& context, const std::u16string& newFamily) {
  // Blanks or punctuation alone are no family: replaced, they would take
  // every space or hyphen of every record.
  std::vector<std::u16string> olds;
  for (const std::u16string& old : context.oldFamilies) {
    if (NamesAFamily(old)) olds.push_back(old);
  }
  if (olds.empty()) return {FamilyFate::Clear, {}};
  const uint16_t id = key.nameId;
  const bool joined = JoinedForm(id);
  const TextForm form = FormOf(key);
  std::u16string text;
  if (!DecodeText(form, bytes, text)) {
    bool held = IsFamilyName(id) && IsOtherFamily(bytes, newFamily);
    for (const std::u16string& old : olds) {
      // An old family the new one holds is no news in bytes that say which.
      if (HoldsWord(newFamily, old)) continue;
      Replacements forms;
      AddForms(forms, old, newFamily, id);
      for (const auto& pair : forms) held = held || BytesHold(bytes, pair.first);
    }
    if (!held) return {FamilyFate::Clear, {}};
    return {UnderTheRule(id) ? FamilyFate::KeptEncoding : FamilyFate::KeptById, {}};
  }
  const Replacements pairs = FamilyForms(id, olds, context.longerFamilies, newFamily);
  const bool held = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
    return HoldsWord(text, pair.first, joined);
  });
  if (!held) return {FamilyFate::Clear, {}};
  // The new family itself, as a second run with the same name finds it, is no news.
  const bool news = StillHolds(text, pairs, newFamily, id);
  if (!UnderTheRule(id)) return {news ? FamilyFate::KeptById : FamilyFate::Clear, {}};
  if (PostScriptName(id) && PostScriptWords(newFamily).empty()) {
    return {FamilyFate::KeptPostScript, {}};
  }
  size_t lastEnd = 0;
  std::u16string renamed =
      ReplaceWords(text, pairs, StylePartAt(text, id, context.styles), id, lastEnd);
  if (renamed == text && news) return {FamilyFate::KeptInStyle, {}};
  if (PostScriptName(id) && renamed.size() > kPostScriptNameMax) {
    // The family part is cut: a Regular and a Bold keep names of their own,
    // a style glued on without a hyphen ("FooBold") too.
    size_t style = StylePartAt(renamed, id, context.styles);
    if (style == renamed.size()) style = std::min(renamed.rfind(u'-'), renamed.size());
    if (style == renamed.size()) style = lastEnd;
    const std::u16string suffix = renamed.substr(style);
    size_t cut = suffix.size() < kPostScriptNameMax ? kPostScriptNameMax - suffix.size()
                                                    : kPostScriptNameMax;
    if (IsSurrogate(renamed[cut - 1]) && renamed[cut - 1] < 0xDC00) --cut;  // keep pairs whole
    renamed = renamed.substr(0, cut) + (suffix.size() < kPostScriptNameMax ? suffix : u"");
  }
  FamilyRenaming result = {FamilyFate::Renamed, {}};
  if (!EncodeText(form, renamed, result.bytes)) return {FamilyFate::KeptCharacters, {}};
  return result;
}
