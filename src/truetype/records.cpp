// The name records: read once, decoded where glyphtag can, and the choice of
// those the program works with (the three names, each platform's and
// language's families and styles).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "truetype/truetype.h"

namespace {

// Mac Roman, the Macintosh platform's encoding 0, bytes 0x80 to 0xFF (Apple's
// table, with the euro sign at 0xDB); below 0x80 it is ASCII.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// An ASCII letter or digit, or any code unit past ASCII but the blanks,
// signs and punctuation of Latin-1 (U+0080 to U+00BF, but for the letters
// U+00AA, U+00B5 and U+00BA; the signs U+00D7 and U+00F7), of the General
// Punctuation block (U+2000 to U+206F: spaces, dashes, quotation marks), the
// ideographic space U+3000 and U+FEFF. A simple rule without Unicode's
// tables: past those, a family of symbols alone (a star, an arrow) is taken
// for a name, and is rare. A surrogate is half a character: NamesAFamily
// takes a whole pair.
bool MayBeLetterOrDigit(char16_t c) {
  if (c < 0x80) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  }
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x206F) return false;
  if (IsHighSurrogate(c) || IsLowSurrogate(c)) return false;
  return c != 0x3000 && c != 0xFEFF;
}

namespace {

std::string RecordBytes(int i) {
  std::string bytes(RecordField(i, kRecordLength), '\0');
  // The naming table's check made sure every string lies inside the font.
  if (!ReadImageBytes(Font.StorageStart + RecordField(i, kRecordStringOffset),
                      static_cast<int32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data()))) {
    // Message: A name string lies outside the file.
    RejectDamagedFont("A name string lies outside the file.");
  }
  return bytes;
}

NameKey KeyOf(int i) {
  return {RecordField(i, kRecordPlatform), RecordField(i, kRecordEncoding),
          RecordField(i, kRecordLanguage), RecordField(i, kRecordNameId)};
}

// Only the family rule and the notes read a record's text, and only these
// IDs' (the JSON listing decodes the rest): a licence in a dozen languages
// would cost every run its decoding.
bool IsFamilyOrStyle(uint16_t nameId) {
  return nameId == kNameIdFamily || nameId == kNameIdStyle || nameId == kNameIdTypoFamily ||
         nameId == kNameIdTypoSubfamily;
}

void DecodeRecord(FoundRecord& r) {
  r.decoded = DecodeText(FormOf(r.key), r.bytes, r.text);
  r.whole = r.decoded && WholeCharacters(r.text);
}

bool IsUsEnglish(const NameKey& key) {
  return key.platform == kPlatformMicrosoft && key.language == kLanguageUsEnglish;
}

// The text a group takes of a record. The run writes the Microsoft US
// English family and full names as UTF-16 whatever their encoding, and so
// reads that language's records.
bool GroupText(const FoundRecord& r, std::u16string& text) {
  if (r.decoded) {
    text = r.text;
    return true;
  }
  if (!IsUsEnglish(r.key)) return false;
  text = Utf16Units(r.bytes);
  return true;
}

FamilyGroup& GroupFor(uint16_t platform, uint16_t language) {
  for (FamilyGroup& g : Font.Groups) {
    if (g.platform == platform && g.language == language) return g;
  }
  Font.Groups.push_back({platform, language, {}, {}, {}, {}});
  return Font.Groups.back();
}

// What a group's records say, by name ID, before it is put together.
struct GroupNames {
  std::vector<std::u16string> typographic, family, style;
};

// An old family, and where a style ends it ("RobotoBold" in the style
// "Bold"), the family before it too: the whole is a longer family then.
void AddFamily(FamilyGroup& g, const std::u16string& family,
               const std::vector<std::u16string>& styles) {
  const std::u16string core = FamilyBeforeStyle(family, styles);
  if (core.empty()) {
    AddOnce(g.families, family);
    return;
  }
  AddOnce(g.families, core);
  AddOnce(g.longerFamilies, family);
}

// Each platform's and language's families: every typographic family (ID 16)
// that names one, and every family name (ID 1) that names one and does not
// hold a typographic family (as "utkal" does not hold "ori1Uni"); one that
// does is a longer family ("EB Garamond 08"). Every encoding counts: a font
// may write its family in a Symbol and a Unicode record. A family is a
// name's first 255 characters, without the blanks around them; the styles
// are IDs 2 and 17.
void ChooseFamilies() {
  Font.Groups.clear();
  GroupFor(kPlatformMicrosoft, kLanguageUsEnglish);
  std::vector<GroupNames> names;
  for (const FoundRecord& r : Font.Records) {
    const uint16_t id = r.key.nameId;
    if (!IsFamilyOrStyle(id)) continue;
    std::u16string text;
    if (!GroupText(r, text)) continue;
    const FamilyGroup& g = GroupFor(r.key.platform, r.key.language);
    names.resize(Font.Groups.size());
    GroupNames& n = names[static_cast<size_t>(&g - Font.Groups.data())];
    const std::u16string family = WithoutBlanksAround(text.substr(0, kShortStringMax));
    if (id == kNameIdTypoFamily && NamesAFamily(family)) AddOnce(n.typographic, family);
    if (id == kNameIdFamily && NamesAFamily(family)) AddOnce(n.family, family);
    if (id == kNameIdStyle || id == kNameIdTypoSubfamily) AddOnce(n.style, text);
  }
  names.resize(Font.Groups.size());
  // A style of any platform or language may end a family: the Macintosh
  // "Lato Light" beside the Microsoft typographic style "Light".
  std::vector<std::u16string> styles;
  for (const GroupNames& n : names) {
    for (const std::u16string& style : n.style) AddOnce(styles, style);
  }
  for (size_t k = 0; k < Font.Groups.size(); ++k) {
    FamilyGroup& g = Font.Groups[k];
    const GroupNames& n = names[k];
    g.styles = n.style;
    g.typographic = n.typographic;
    for (const std::u16string& t : n.typographic) AddFamily(g, t, styles);
    for (const std::u16string& f : n.family) {
      const bool longer = std::any_of(n.typographic.begin(), n.typographic.end(),
                                      [&](const std::u16string& t) { return HoldsWord(f, t); });
      if (!longer) {
        AddFamily(g, f, styles);
      } else if (std::find(n.typographic.begin(), n.typographic.end(), f) == n.typographic.end()) {
        AddOnce(g.longerFamilies, f);
      }
    }
  }
}

}  // namespace

void AddOnce(std::vector<std::u16string>& list, const std::u16string& text) {
  if (text.empty()) return;
  for (const std::u16string& t : list) {
    if (t == text) return;
  }
  list.push_back(text);
}

TextForm FormOf(const NameKey& key) {
  if (key.platform == kPlatformUnicode) return TextForm::Utf16;
  if (key.platform == kPlatformMicrosoft) {
    // Encodings 2 to 6 are legacy Asian code pages.
    return key.encoding == 0 || key.encoding == 1 || key.encoding == 10 ? TextForm::Utf16
                                                                        : TextForm::Unknown;
  }
  if (key.platform == kPlatformMacintosh && key.encoding == 0) {
    // The Macintosh languages whose encoding 0 is a variant of Mac Roman
    // (Icelandic, Turkish, Croatian, Romanian, the Central European ones)
    // give other characters to the upper bytes.
    const uint16_t l = key.language;
    const bool variant = l == 15 || l == 17 || l == 18 || (l >= 24 && l <= 28) || (l >= 36 && l <= 40);
    return variant ? TextForm::Unknown : TextForm::MacRoman;
  }
  return TextForm::Unknown;
}

bool DecodeText(TextForm form, const std::string& bytes, std::u16string& text) {
  // Sized once and filled in place: every record of every font passes here.
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (form == TextForm::MacRoman) {
    text.resize(bytes.size());
    for (size_t k = 0; k < bytes.size(); ++k) {
      text[k] = b[k] < 0x80 ? static_cast<char16_t>(b[k]) : kMacRoman[b[k] - 0x80];
    }
    return true;
  }
  if (form != TextForm::Utf16 || bytes.size() % 2 != 0) {
    text.clear();
    return false;
  }
  text.resize(bytes.size() / 2);
  for (size_t k = 0; k < text.size(); ++k) {
    text[k] = static_cast<char16_t>((b[2 * k] << 8) | b[2 * k + 1]);
  }
  return true;
}

bool EncodeText(TextForm form, const std::u16string& text, std::string& bytes) {
  bytes.clear();
  for (const char16_t c : text) {
    if (form == TextForm::Utf16) {
      bytes += static_cast<char>(c >> 8);
      bytes += static_cast<char>(c & 0xFF);
      continue;
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
      continue;
    }
    size_t b = 0;
    while (b < 128 && kMacRoman[b] != c) ++b;
    if (b == 128) return false;
    bytes += static_cast<char>(0x80 + b);
  }
  return true;
}

std::u16string Utf16Units(const std::string& bytes) {
  std::u16string text;
  DecodeText(TextForm::Utf16, bytes.substr(0, bytes.size() & ~size_t{1}), text);
  return text;
}

bool WholeCharacters(const std::u16string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if ((text[i] & 0xF800) != 0xD800) continue;  // no surrogate: the common case, one test
    if (IsLowSurrogate(text[i]) || i + 1 >= n || !IsLowSurrogate(text[i + 1])) return false;
    ++i;
  }
  return true;
}

bool DecodeMacRoman(const std::string& bytes, std::u16string& text) {
  return DecodeText(TextForm::MacRoman, bytes, text);
}

bool EncodeMacRoman(const std::u16string& text, std::string& bytes) {
  return EncodeText(TextForm::MacRoman, text, bytes);
}

bool NamesAFamily(const std::u16string& family) {
  for (size_t i = 0; i < family.size(); ++i) {
    if (MayBeLetterOrDigit(family[i])) return true;
    // A character past the basic plane is a letter to this rule, a lone half none.
    if (IsHighSurrogate(family[i]) && i + 1 < family.size() && IsLowSurrogate(family[i + 1])) {
      return true;
    }
  }
  return false;
}

bool IsBlankUnit(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x3000; }

std::u16string WithoutBlanksAround(const std::u16string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsBlankUnit(text[start])) ++start;
  while (end > start && IsBlankUnit(text[end - 1])) --end;
  return text.substr(start, end - start);
}

const FamilyGroup* GroupOf(uint16_t platform, uint16_t language) {
  for (const FamilyGroup& g : Font.Groups) {
    if (g.platform == platform && g.language == language) return &g;
  }
  return nullptr;
}

void DecodeEveryRecord() {
  for (FoundRecord& r : Font.Records) {
    if (!IsFamilyOrStyle(r.key.nameId)) DecodeRecord(r);
  }
}

void FindNameRecords() {
  Font.Records.clear();
  Font.Records.reserve(Font.NameCount);
  Font.FamilyRecord = Font.StyleRecord = Font.FullRecord = NameSlot();
  for (int i = 0; i < Font.NameCount; ++i) {
    FoundRecord r;
    r.index = static_cast<uint16_t>(i);
    r.key = KeyOf(i);
    r.bytes = RecordBytes(i);
    if (IsFamilyOrStyle(r.key.nameId)) DecodeRecord(r);
    // The last one with bytes: an empty later record must not hide a good one.
    if (IsUsEnglish(r.key) && !r.bytes.empty()) {
      const NameSlot slot = {r.index, RecordField(i, kRecordStringOffset),
                             static_cast<uint16_t>(r.bytes.size())};
      switch (r.key.nameId) {
        case kNameIdFamily: Font.FamilyRecord = slot; break;
        case kNameIdStyle: Font.StyleRecord = slot; break;
        case kNameIdFull: Font.FullRecord = slot; break;
        default: break;
      }
    }
    Font.Records.push_back(std::move(r));
  }
  // The JSON listing shows every record of any font that loads.
  if ((!Shared.JsonListing || Shared.ChangeRequested) &&
      (!Font.FamilyRecord.found() || !Font.StyleRecord.found() || !Font.FullRecord.found())) {
    // Message: Unable to find the Microsoft US English versions of the font names.
    ErrorExit("Unable to find the Microsoft US English versions of the font names.");
  }
  ChooseFamilies();
}
