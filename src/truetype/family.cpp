// The whole family ("/a"): each platform's and language's old families in
// every record that names them, and the records that still hold one after
// the run.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "truetype/truetype.h"

namespace {

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A letter or a digit as far as words go (half a character past the basic
// plane counts as one).
bool IsWordUnit(char16_t c) { return MayBeLetterOrDigit(c) || IsSurrogate(c); }

// ASCII and Latin-1 cases: enough to see a capital glued to a word.
bool IsLower(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }
bool IsUpper(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

// Whether `part` stands at `pos` as a whole word or field: before it no
// letter or digit, or a lower-case letter run into its capital (a vendor's
// name glued to the family, "SIL InternationalSalaowu"); after it no letter
// or digit, or a capital that starts the next glued word
// ("DejaVuSerifCondensed"). So family "ONE" is not in "NONE".
bool WordAt(const std::u16string& text, size_t pos, const std::u16string& part) {
  if (part.empty() || text.compare(pos, part.size(), part) != 0) return false;
  const bool starts = pos == 0 || !IsWordUnit(text[pos - 1]) ||
                      (IsLower(text[pos - 1]) && IsUpper(part.front()));
  const size_t end = pos + part.size();
  const bool ends = end == text.size() || !IsWordUnit(text[end]) ||
                    (!IsUpper(part.back()) && IsUpper(text[end]));
  return starts && ends;
}

std::u16string WithoutSpaces(const std::u16string& text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c != u' ') out += c;
  }
  return out;
}

// Printable ASCII but the space and the PostScript delimiters.
bool IsPostScriptCharacter(char16_t c) {
  return c > 0x20 && c < 0x7F && std::u16string_view(u"[](){}<>/%").find(c) == std::u16string_view::npos;
}

// The name IDs the rule renames the family in.
bool UnderTheRule(uint16_t nameId) {
  return nameId == kNameIdFamily || nameId == kNameIdFull || nameId == kNameIdUniqueId ||
         nameId == kNameIdPostScript || nameId == kNameIdTypoFamily ||
         nameId == kNameIdCompatibleFull || nameId == kNameIdWwsFamily;
}

bool JoinedForm(uint16_t nameId) { return nameId == kNameIdUniqueId || nameId == kNameIdPostScript; }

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

using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

// Every old family standing as a word before `limit` replaced, longest
// first, in one left-to-right pass, so a new family that holds an old one is
// not replaced again.
std::u16string ReplaceWords(const std::u16string& text, const Replacements& pairs, size_t limit) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    for (const auto& [from, to] : pairs) {
      if (pos + from.size() <= limit && WordAt(text, pos, from)) {
        out += to;
        pos += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[pos++];
  }
  return out;
}

// Whether an old family stands as a word in the text (in IDs 3 and 6 its
// form without spaces too), but inside the new family where that holds it
// ("Sans" in "Sans Pro").
bool StillHolds(const std::u16string& text, const std::vector<std::u16string>& olds,
                const std::u16string& newFamily, bool joined) {
  const std::u16string newJoined = WithoutSpaces(newFamily);
  size_t pos = 0;
  while (pos < text.size()) {
    if (WordAt(text, pos, newFamily)) {
      pos += newFamily.size();
      continue;
    }
    if (newJoined != newFamily && WordAt(text, pos, newJoined)) {
      pos += newJoined.size();
      continue;
    }
    for (const std::u16string& old : olds) {
      if (WordAt(text, pos, old) || (joined && WordAt(text, pos, WithoutSpaces(old)))) return true;
    }
    ++pos;
  }
  return false;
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

// A family record glyphtag can't read is its language's family itself,
// unless its bytes are the new family's.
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

// The old families a record's rule replaces: its platform's and language's,
// then the Microsoft US English ones, longest first; its styles likewise.
FamilyContext ContextOf(const NameKey& key) {
  FamilyContext context;
  for (const FamilyGroup* g : {GroupOf(key.platform, key.language),
                               GroupOf(kPlatformMicrosoft, kLanguageUsEnglish)}) {
    if (g == nullptr) continue;
    for (const std::u16string& f : g->families) {
      if (std::find(context.oldFamilies.begin(), context.oldFamilies.end(), f) ==
          context.oldFamilies.end()) {
        context.oldFamilies.push_back(f);
      }
    }
    context.styles.insert(context.styles.end(), g->styles.begin(), g->styles.end());
  }
  return context;
}

// The language a Microsoft language ID names, by its primary language.
const char* MicrosoftLanguage(uint16_t language) {
  struct Name {
    uint16_t primary;
    const char* name;
  };
  static const Name kNames[] = {
      {0x01, "Arabic"},     {0x02, "Bulgarian"},  {0x03, "Catalan"},    {0x04, "Chinese"},
      {0x05, "Czech"},      {0x06, "Danish"},     {0x07, "German"},     {0x08, "Greek"},
      {0x09, "English"},    {0x0A, "Spanish"},    {0x0B, "Finnish"},    {0x0C, "French"},
      {0x0D, "Hebrew"},     {0x0E, "Hungarian"},  {0x0F, "Icelandic"},  {0x10, "Italian"},
      {0x11, "Japanese"},   {0x12, "Korean"},     {0x13, "Dutch"},      {0x14, "Norwegian"},
      {0x15, "Polish"},     {0x16, "Portuguese"}, {0x18, "Romanian"},   {0x19, "Russian"},
      {0x1A, "Croatian"},   {0x1B, "Slovak"},     {0x1C, "Albanian"},   {0x1D, "Swedish"},
      {0x1E, "Thai"},       {0x1F, "Turkish"},    {0x20, "Urdu"},       {0x21, "Indonesian"},
      {0x22, "Ukrainian"},  {0x23, "Belarusian"}, {0x24, "Slovenian"},  {0x25, "Estonian"},
      {0x26, "Latvian"},    {0x27, "Lithuanian"}, {0x29, "Persian"},    {0x2A, "Vietnamese"},
      {0x2B, "Armenian"},   {0x2D, "Basque"},     {0x36, "Afrikaans"},  {0x37, "Georgian"},
      {0x39, "Hindi"},      {0x3E, "Malay"},      {0x41, "Swahili"},    {0x45, "Bengali"},
      {0x46, "Punjabi"},    {0x47, "Gujarati"},   {0x48, "Odia"},       {0x49, "Tamil"},
      {0x4A, "Telugu"},     {0x4B, "Kannada"},    {0x4C, "Malayalam"},  {0x4D, "Assamese"},
      {0x4E, "Marathi"},    {0x50, "Mongolian"},  {0x51, "Tibetan"},    {0x53, "Khmer"},
      {0x54, "Lao"},        {0x5A, "Syriac"},     {0x5B, "Sinhala"},    {0x5E, "Amharic"},
      {0x61, "Nepali"},     {0x63, "Pashto"},
  };
  // 0x8000 and up are the language tags of a format 1 table.
  if (language >= 0x8000) return nullptr;
  for (const Name& n : kNames) {
    if (n.primary == (language & 0x3FF)) return n.name;
  }
  return nullptr;
}

// The Macintosh language codes, 0 to 33.
const char* MacintoshLanguage(uint16_t language) {
  static const char* const kNames[] = {
      "English",  "French",    "German",  "Italian", "Dutch",      "Swedish",   "Spanish",
      "Danish",   "Portuguese", "Norwegian", "Hebrew", "Japanese", "Arabic",    "Finnish",
      "Greek",    "Icelandic", "Maltese", "Turkish", "Croatian",   "Chinese",   "Urdu",
      "Hindi",    "Thai",      "Korean",  "Lithuanian", "Polish",  "Hungarian", "Estonian",
      "Latvian",  "Sami",      "Faroese", "Persian", "Russian",    "Chinese"};
  return language < sizeof kNames / sizeof kNames[0] ? kNames[language] : nullptr;
}

// Where a record is, as the note names it: "name ID 16" in Microsoft US
// English, else with its platform or language ("Macintosh name ID 1", "name
// ID 1, Korean", "name ID 1, language 0x0C6B").
std::string RecordPlace(const NameKey& key) {
  const std::string id = "name ID " + std::to_string(key.nameId);
  char number[16];
  std::snprintf(number, sizeof number, "0x%04X", key.language);
  if (key.platform == kPlatformMicrosoft) {
    if (key.language == kLanguageUsEnglish) return id;
    const char* name = MicrosoftLanguage(key.language);
    return id + ", " + (name != nullptr ? name : "language " + std::string(number));
  }
  if (key.platform == kPlatformMacintosh) {
    if (key.language == kLanguageMacEnglish) return "Macintosh " + id;
    const char* name = MacintoshLanguage(key.language);
    return "Macintosh " + id + ", " + (name != nullptr ? name : "language " + std::to_string(key.language));
  }
  if (key.platform == kPlatformUnicode) return "Unicode " + id;
  return "platform " + std::to_string(key.platform) + " " + id;
}

// A family record's text as the note shows it: a record glyphtag can't
// read shows its ASCII bytes, "?" for the rest.
ShortString ShownFamily(const FoundRecord& r) {
  std::string units;
  if (r.decoded) {
    EncodeText(TextForm::Utf16, r.text.substr(0, kShortStringMax), units);
  } else {
    for (const char c : r.bytes) {
      if (c == '\0') continue;
      const auto b = static_cast<uint8_t>(c);
      units += '\0';
      units += b < 0x80 ? c : '?';
    }
  }
  return DecodeName(reinterpret_cast<const uint8_t*>(units.data()),
                    static_cast<uint16_t>(std::min<size_t>(units.size(), 0xFFFE)));
}

// Whether a family record holds a family, and another than the new one.
bool HoldsOtherFamily(const FoundRecord& r, const std::u16string& newFamily) {
  if (!r.decoded) return IsOtherFamily(r.bytes, newFamily);
  const std::u16string family = r.text.substr(0, kShortStringMax);
  return NamesAFamily(family) && family != newFamily;
}

// Without "/a": the first family record the run leaves that holds another
// family than the new one, a typographic family (ID 16) before a family
// name (ID 1), as desktops take them, and a Microsoft US English one before
// the others.
void NoteListedFamily(const std::u16string& newFamily) {
  const FoundRecord* listed = nullptr;
  int listedRank = 4;
  for (const FoundRecord& r : Font.Records) {
    const uint16_t id = r.key.nameId;
    if ((id != kNameIdTypoFamily && id != kNameIdFamily) || r.index == Font.FamilyRecord.index ||
        !HoldsOtherFamily(r, newFamily)) {
      continue;
    }
    const bool usEnglish =
        r.key.platform == kPlatformMicrosoft && r.key.language == kLanguageUsEnglish;
    const int rank = (id == kNameIdTypoFamily ? 0 : 2) + (usEnglish ? 0 : 1);
    if (rank < listedRank) {
      listed = &r;
      listedRank = rank;
    }
  }
  if (listed == nullptr) return;
  Font.FamilyListedAs = ShownFamily(*listed);
  Font.FamilyListedById = listed->key.nameId;
  Font.FamilyListedIn = RecordPlace(listed->key);
}

void CountLeft(FamilyFate fate) {
  FamilyLeftCounts& left = Font.FamilyLeft;
  switch (fate) {
    case FamilyFate::Clear: case FamilyFate::Renamed: break;
    case FamilyFate::KeptById: ++left.nameId; break;
    case FamilyFate::KeptEncoding: ++left.encoding; break;
    case FamilyFate::KeptCharacters: ++left.characters; break;
    case FamilyFate::KeptPostScript: ++left.postScript; break;
    case FamilyFate::KeptInStyle: ++left.style; break;
  }
}

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AddReason(std::string& why, int n, const char* reason) {
  if (n == 0) return;
  why += (why.empty() ? "" : ", ") + std::to_string(n) + " " + reason;
}

}  // namespace

bool HoldsWord(const std::u16string& text, const std::u16string& part) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (WordAt(text, pos, part)) return true;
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
  const bool joined = JoinedForm(key.nameId);
  const TextForm form = FormOf(key);
  std::u16string text;
  if (!DecodeText(form, bytes, text)) {
    bool held = IsFamilyName(key.nameId) && IsOtherFamily(bytes, newFamily);
    for (const std::u16string& old : olds) {
      // An old family the new one holds is no news in bytes that say which.
      if (HoldsWord(newFamily, old)) continue;
      held = held || BytesHold(bytes, old) || (joined && BytesHold(bytes, WithoutSpaces(old)));
    }
    if (!held) return {FamilyFate::Clear, {}};
    return {UnderTheRule(key.nameId) ? FamilyFate::KeptEncoding : FamilyFate::KeptById, {}};
  }
  bool held = false;
  for (const std::u16string& old : olds) {
    held = held || HoldsWord(text, old) || (joined && HoldsWord(text, WithoutSpaces(old)));
  }
  if (!held) return {FamilyFate::Clear, {}};
  // The new family itself, as a second run with the same name finds it, is no news.
  const bool news = StillHolds(text, olds, newFamily, joined);
  if (!UnderTheRule(key.nameId)) return {news ? FamilyFate::KeptById : FamilyFate::Clear, {}};

  std::u16string to = newFamily;
  if (key.nameId == kNameIdPostScript) {
    to.clear();
    for (const char16_t c : newFamily) {
      if (IsPostScriptCharacter(c)) to += c;
    }
    if (to.empty()) return {FamilyFate::KeptPostScript, {}};
  }
  Replacements pairs;
  for (const std::u16string& old : olds) {
    pairs.emplace_back(old, key.nameId == kNameIdPostScript ? to : newFamily);
    if (joined) pairs.emplace_back(WithoutSpaces(old), WithoutSpaces(to));
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first.size() > b.first.size();
  });
  std::u16string renamed = ReplaceWords(text, pairs, StylePartAt(text, key.nameId, context.styles));
  if (renamed == text && news) return {FamilyFate::KeptInStyle, {}};
  if (key.nameId == kNameIdPostScript && renamed.size() > kPostScriptNameMax) {
    // The family part is cut: a Regular and a Bold keep names of their own.
    size_t style = StylePartAt(renamed, key.nameId, context.styles);
    if (style == renamed.size()) style = std::min(renamed.rfind(u'-'), renamed.size());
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

void RenameFamilyRecords() {
  Font.FamilyLeft = FamilyLeftCounts();
  Font.FamilyListedAs.clear();
  Font.FamilyListedById = 0;
  Font.FamilyListedIn.clear();
  Font.FamilyUnnamed = false;
  // The family as the name stage wrote it, so every record gets the same.
  const std::u16string newFamily = Utf16Units(Font.EncodedFamily);
  if (!Shared.RenameAll) {
    NoteListedFamily(newFamily);
    return;
  }
  Font.FamilyUnnamed = true;
  for (const FamilyGroup& g : Font.Groups) {
    if (!g.families.empty()) Font.FamilyUnnamed = false;
  }
  // No record names the family then, and "/a" renames nothing but the three names.
  if (Font.FamilyUnnamed) return;

  for (const FoundRecord& r : Font.Records) {
    NameKey key = r.key;
    const uint16_t i = r.index;
    const bool selected = i == Font.FamilyRecord.index || i == Font.FullRecord.index;
    // The run writes the two selected names as UTF-16 whatever their encoding.
    if (selected) key.encoding = 1;
    const FamilyContext context = ContextOf(key);
    const FamilyRenaming result = RenameFamilyIn(key, r.bytes, context, newFamily);
    if (!selected) {
      CountLeft(result.fate);
      if (result.fate == FamilyFate::Renamed) Font.NewStrings[i] = result.bytes;
      if (result.fate != FamilyFate::Renamed) continue;
    } else if (result.fate == FamilyFate::Renamed) {
      // With the old family in it, a selected name gets the rule's result
      // within the same 255 characters; without, what a run without "/a"
      // gives it.
      Font.NewStrings[i] = WithinNameLimit(result.bytes);
    }
    // Counted from the record as written: a derived full name may hold the
    // old family in its style.
    std::u16string written;
    if (DecodeText(FormOf(key), Font.NewStrings[i], written) &&
        StillHolds(written, context.oldFamilies, newFamily, JoinedForm(key.nameId))) {
      ++Font.FamilyLeft.style;
    }
  }
}

void ReportFamilyRecords() {
  if (!Shared.RenameAll) {
    // Only what the user will see: records no desktop lists (IDs 3, 6 ...) are no news.
    if (Font.FamilyListedById != 0) {
      WriteText(Channel::ScreenOut, "Desktops still list \"");
      WriteOutsideText(Channel::ScreenOut, Font.FamilyListedAs);
      WriteLine(Channel::ScreenOut, "\" (" + Font.FamilyListedIn + "); /a renames it.");
    }
    return;
  }
  if (Font.FamilyUnnamed) {
    WriteLine(Channel::ScreenOut, kNoOldFamilyLine);
    return;
  }
  const FamilyLeftCounts& left = Font.FamilyLeft;
  const int total = left.nameId + left.encoding + left.characters + left.postScript + left.style;
  if (total == 0) return;
  std::string why;
  AddReason(why, left.nameId, "by name ID");
  AddReason(why, left.encoding, "by encoding");
  AddReason(why, left.characters, "by a missing character");
  AddReason(why, left.postScript, "by PostScript rules");
  AddReason(why, left.style, "in a style part");
  WriteLine(Channel::ScreenOut,
            Counted(total, "name record still holds", "name records still hold") +
                " the old family: " + why + ".");
}
