// The whole family ("/a"): each platform's and language's old families in
// every record that names them, and the records that still hold one after
// the run.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "truetype/familyrule.h"
#include "truetype/truetype.h"

namespace {

// The old families every record's rule replaces: every family the font
// shows, on any platform and in any language, for a name such as the
// PostScript name is the same in all of them; the Microsoft US English ones
// first. A family name that is another family and more ("EB Garamond 08"
// on a platform without a typographic family, beside "EB Garamond") is a
// longer family: its extra words stay. A typographic family is a family as
// it stands.
FamilyContext FontContext() {
  FamilyContext context;
  std::vector<std::u16string> families;
  std::vector<std::u16string> typographic;
  for (const FamilyGroup& g : Font.Groups) {
    for (const std::u16string& f : g.families) {
      if (NamesAFamily(f)) AddOnce(families, f);
    }
    for (const std::u16string& t : g.typographic) AddOnce(typographic, t);
    for (const std::u16string& s : g.styles) AddOnce(context.styles, s);
    for (const std::u16string& f : g.longerFamilies) AddOnce(context.longerFamilies, f);
  }
  for (const std::u16string& f : families) {
    const auto startsWith = [&](const std::u16string& g) {
      return g.size() < f.size() && f.compare(0, g.size(), g) == 0 && HoldsWord(f, g);
    };
    const bool longer = std::find(typographic.begin(), typographic.end(), f) == typographic.end() &&
                        std::any_of(families.begin(), families.end(), startsWith);
    AddOnce(longer ? context.longerFamilies : context.oldFamilies, f);
  }
  return context;
}

// Whether the font has a table of this tag.
bool HasTable(const char* tag) {
  for (int i = 0; i < Font.NumTables; ++i) {
    if (EntryTagIs(i, tag)) return true;
  }
  return false;
}

bool HasNameId(uint16_t nameId) {
  return std::any_of(Font.Records.begin(), Font.Records.end(),
                     [&](const FoundRecord& r) { return r.key.nameId == nameId; });
}

// A variable font names its instances by a prefix of letters and digits: the
// variations prefix (ID 25), else the typographic family, else the family.
bool IsPrefixCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

std::u16string PrefixOf(const std::u16string& family) {
  std::u16string prefix;
  for (const char16_t c : family) {
    if (IsPrefixCharacter(c)) prefix += c;
  }
  return prefix;
}

// Whether the new family, where it becomes the instances' prefix, would give
// them all one PostScript name.
bool InstancesLoseTheirNames(const std::u16string& newFamily) {
  return HasTable("fvar") && !HasNameId(kNameIdVariationsPrefix) &&
         PrefixOf(newFamily) != newFamily;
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

// A record the rule found no old family in: a PostScript name (ID 6) in no
// form the rule knows ("Muktibold"), or a full name (IDs 4 and 18) that
// writes the family another way ("Px437 AMI BIOS" beside "Px AMI BIOS"), or
// that keeps a family a rename without "/a" took from every family record,
// still names the font by its old family unless it holds the new one.
void CountUnchanged(const NameKey& key, const std::string& bytes, const std::u16string& newFamily) {
  if (key.nameId == kNameIdPostScript && !HoldsNewPostScriptForm(key, bytes, newFamily)) {
    ++Font.FamilyLeft.unchangedPostScript;
  }
  std::u16string text;
  if ((key.nameId == kNameIdFull || key.nameId == kNameIdCompatibleFull) &&
      DecodeText(FormOf(key), bytes, text) && NamesAFamily(text) &&
      !HoldsWord(text, newFamily) &&
      !HoldsNewPostScriptForm(key, bytes, newFamily)) {
    ++Font.FamilyLeft.unchangedFull;
  }
}

}  // namespace

void RenameFamilyRecords() {
  Font.FamilyLeft = FamilyLeftCounts();
  Font.FamilyListedAs.clear();
  Font.FamilyListedById = 0;
  Font.FamilyListedIn.clear();
  Font.FamilyUnnamed = false;
  Font.AddsRecord = false;
  Font.AddedString.clear();
  // The family as the name stage wrote it, so every record gets the same.
  const std::u16string newFamily = Utf16Units(Font.EncodedFamily);
  // Without "/a" the family records keep the old family only where the
  // typographic family holds it; without one, the new family is the prefix.
  Font.InstancesShareName = !Shared.RenameAll && !HasNameId(kNameIdTypoFamily) &&
                            InstancesLoseTheirNames(newFamily);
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

  const FamilyContext context = FontContext();
  for (const FoundRecord& r : Font.Records) {
    NameKey key = r.key;
    const uint16_t i = r.index;
    const bool selected = i == Font.FamilyRecord.index || i == Font.FullRecord.index;
    // The run writes the two selected names as UTF-16 whatever their encoding.
    if (selected) key.encoding = 1;
    const FamilyRenaming result = RenameFamilyIn(key, r.bytes, context, newFamily);
    if (!selected) {
      CountLeft(result.fate);
      if (result.fate == FamilyFate::Clear) CountUnchanged(key, r.bytes, newFamily);
      if (result.fate != FamilyFate::Renamed) continue;
      Font.NewStrings[i] = result.bytes;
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
        StillHolds(written, FamilyForms(key.nameId, GluedName(key.nameId, written), context, newFamily),
                   newFamily)) {
      ++Font.FamilyLeft.style;
    }
  }
  if (InstancesLoseTheirNames(newFamily) && !PrefixOf(newFamily).empty() && Font.NameCount < 0xFFFF) {
    Font.AddsRecord = true;
    Font.AddedKey = {kPlatformMicrosoft, 1, kLanguageUsEnglish, kNameIdVariationsPrefix};
    EncodeText(TextForm::Utf16, PrefixOf(newFamily), Font.AddedString);
  }
}

void ReportFamilyRecords() {
  if (!Shared.RenameAll) {
    // Only what the user will see: records no desktop lists (IDs 3, 6 ...) are no news.
    if (Font.FamilyListedById != 0) {
      // Message: Desktops still list "FAMILY" (PLACE); /a renames it.
      WriteText(Channel::ScreenOut, "Desktops still list \"");
      WriteOutsideText(Channel::ScreenOut, Font.FamilyListedAs);
      WriteLine(Channel::ScreenOut, "\" (" + Font.FamilyListedIn + "); /a renames it.");
    }
    if (Font.InstancesShareName) WriteLine(Channel::ScreenOut, kInstancesShareNameLine);
    return;
  }
  if (Font.FamilyUnnamed) {
    WriteLine(Channel::ScreenOut, kNoOldFamilyLine);
    return;
  }
  const FamilyLeftCounts& left = Font.FamilyLeft;
  const int total = left.nameId + left.encoding + left.characters + left.postScript + left.style +
                    left.unchangedPostScript + left.unchangedFull;
  if (total == 0) return;
  std::string why;
  AddReason(why, left.nameId, "by name ID");
  AddReason(why, left.encoding, "by encoding");
  AddReason(why, left.characters, "by a missing character");
  AddReason(why, left.postScript, "by PostScript rules");
  AddReason(why, left.style, "in a style part");
  AddReason(why, left.unchangedPostScript, "in an unchanged PostScript name");
  AddReason(why, left.unchangedFull, "in an unchanged full name");
  // Message: N name records still hold the old family: A by name ID, B by ...
  WriteLine(Channel::ScreenOut,
            Counted(total, "name record still holds", "name records still hold") +
                " the old family: " + why + ".");
}
