// The whole family ("/a"): the old family name in every record that names it,
// and the records that still hold it after the run.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "platform/console.h"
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

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kNameIdUniqueId = 3;
constexpr uint16_t kNameIdPostScript = 6;
constexpr uint16_t kNameIdTypoFamily = 16;
constexpr uint16_t kNameIdCompatibleFull = 18;
constexpr uint16_t kNameIdWwsFamily = 21;
constexpr size_t kPostScriptNameMax = 63;

enum class TextForm { Utf16, MacRoman, Unknown };

// How a record's bytes are text. The Macintosh languages whose encoding 0 is
// a variant of Mac Roman (Icelandic, Turkish, Croatian, Romanian, the Central
// European ones) give other characters to the upper bytes; the Microsoft
// encodings 2 to 6 are legacy Asian code pages.
TextForm FormOf(const NameKey& key) {
  if (key.platform == kPlatformUnicode) return TextForm::Utf16;
  if (key.platform == kPlatformMicrosoft) {
    return key.encoding == 0 || key.encoding == 1 || key.encoding == 10 ? TextForm::Utf16
                                                                        : TextForm::Unknown;
  }
  if (key.platform == kPlatformMacintosh && key.encoding == 0) {
    const uint16_t l = key.language;
    const bool variant = l == 15 || l == 17 || l == 18 || (l >= 24 && l <= 28) || (l >= 36 && l <= 40);
    return variant ? TextForm::Unknown : TextForm::MacRoman;
  }
  return TextForm::Unknown;
}

// The record's text, when its bytes decode to it exactly.
bool DecodeText(TextForm form, const std::string& bytes, std::u16string& text) {
  text.clear();
  if (form == TextForm::MacRoman) {
    for (const char c : bytes) {
      const auto b = static_cast<uint8_t>(c);
      text += b < 0x80 ? static_cast<char16_t>(b) : kMacRoman[b - 0x80];
    }
    return true;
  }
  if (form != TextForm::Utf16 || bytes.size() % 2 != 0) return false;
  for (size_t k = 0; k < bytes.size(); k += 2) {
    text += static_cast<char16_t>((static_cast<uint8_t>(bytes[k]) << 8) | static_cast<uint8_t>(bytes[k + 1]));
  }
  return true;
}

// The bytes of the text in the record's form; false when the form lacks one
// of its characters.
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

// Whether a code unit may be a letter or a digit: an ASCII letter or digit,
// or any code unit past ASCII but the blanks, signs and punctuation of
// Latin-1 (U+0080 to U+00BF, but for the letters U+00AA, U+00B5 and U+00BA;
// the signs U+00D7 and U+00F7), of the General Punctuation block (U+2000 to
// U+206F: spaces, dashes, quotation marks), the ideographic space U+3000 and
// U+FEFF. A simple rule without Unicode's tables: past those, a family of
// symbols alone (a star, an arrow) is taken for a name, and is rare.
bool MayBeLetterOrDigit(char16_t c) {
  if (c < 0x80) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  }
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x206F) return false;
  return c != 0x3000 && c != 0xFEFF;
}

bool Holds(const std::u16string& text, const std::u16string& part) {
  return !part.empty() && text.find(part) != std::u16string::npos;
}

// Every occurrence of `from` (or else, at the same place, `fromJoined`) in
// one left-to-right pass, so a new family that holds the old one is not
// replaced again.
std::u16string ReplaceAll(const std::u16string& text, const std::u16string& from,
                          const std::u16string& to, const std::u16string& fromJoined,
                          const std::u16string& toJoined) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!from.empty() && text.compare(pos, from.size(), from) == 0) {
      out += to;
      pos += from.size();
    } else if (!fromJoined.empty() && text.compare(pos, fromJoined.size(), fromJoined) == 0) {
      out += toJoined;
      pos += fromJoined.size();
    } else {
      out += text[pos++];
    }
  }
  return out;
}

// Whether a record glyphtag can't read as text mentions the family: as
// UTF-16, or as ASCII bytes, which most single- and multi-byte encodings share.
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

std::string RecordBytes(int i) {
  std::string bytes(RecordField(i, kRecordLength), '\0');
  // The naming table's check made sure every string lies inside the font.
  if (!ReadImageBytes(Font.StorageStart + RecordField(i, kRecordStringOffset),
                      static_cast<int32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data()))) {
    RejectDamagedFont("A name string lies outside the file.");
  }
  return bytes;
}

NameKey KeyOf(int i) {
  return {RecordField(i, kRecordPlatform), RecordField(i, kRecordEncoding),
          RecordField(i, kRecordLanguage), RecordField(i, kRecordNameId)};
}

// A record's first 255 characters, as the font stores them, when they name a
// family; else empty.
std::u16string FamilyIn(int i) {
  const std::u16string family = Utf16Units(RecordBytes(i)).substr(0, kShortStringMax);
  return NamesAFamily(family) ? family : std::u16string();
}

// The old family: the Microsoft US English typographic family name where the
// font has one that names a family (the last, as for the three names), else
// the family name; empty when that does not name one either.
std::u16string OldFamily() {
  std::u16string family;
  for (int i = 0; i < Font.NameCount; ++i) {
    const NameKey key = KeyOf(i);
    if (key.platform == kPlatformMicrosoft && key.language == kLanguageUsEnglish &&
        key.nameId == kNameIdTypoFamily) {
      const std::u16string found = FamilyIn(i);
      if (!found.empty()) family = found;
    }
  }
  return family.empty() ? FamilyIn(Font.FamilyRecord.index) : family;
}

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AddReason(std::string& why, int n, const char* reason) {
  if (n == 0) return;
  why += (why.empty() ? "" : ", ") + std::to_string(n) + " " + reason;
}

}  // namespace

std::u16string Utf16Units(const std::string& bytes) {
  std::u16string text;
  DecodeText(TextForm::Utf16, bytes.substr(0, bytes.size() & ~size_t{1}), text);
  return text;
}

// No surrogate without its partner: text that UTF-8 can carry.
bool WholeCharacters(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

std::vector<ListedRecord> EveryNameRecord() {
  std::vector<ListedRecord> records;
  for (int i = 0; i < Font.NameCount; ++i) {
    const NameKey key = KeyOf(i);
    ListedRecord r{key.platform, key.encoding, key.language, key.nameId, false, {}, RecordBytes(i)};
    r.decoded = DecodeText(FormOf(key), r.bytes, r.text) && WholeCharacters(r.text);
    records.push_back(std::move(r));
  }
  return records;
}


bool DecodeMacRoman(const std::string& bytes, std::u16string& text) {
  return DecodeText(TextForm::MacRoman, bytes, text);
}

bool EncodeMacRoman(const std::u16string& text, std::string& bytes) {
  return EncodeText(TextForm::MacRoman, text, bytes);
}

bool NamesAFamily(const std::u16string& family) {
  for (const char16_t c : family) {
    if (MayBeLetterOrDigit(c)) return true;
  }
  return false;
}

FamilyRenaming RenameFamilyIn(const NameKey& key, const std::string& bytes,
                              const std::u16string& oldFamily, const std::u16string& newFamily) {
  // Blanks or punctuation alone are no family: replaced, they would take
  // every space or hyphen of every record.
  if (!NamesAFamily(oldFamily)) return {FamilyFate::Clear, {}};
  const bool joinedForm = key.nameId == kNameIdUniqueId || key.nameId == kNameIdPostScript;
  const std::u16string oldJoined = joinedForm ? WithoutSpaces(oldFamily) : std::u16string();
  const TextForm form = FormOf(key);
  std::u16string text;
  if (!DecodeText(form, bytes, text)) {
    const bool held = BytesHold(bytes, oldFamily) || BytesHold(bytes, oldJoined);
    if (!held) return {FamilyFate::Clear, {}};
    return {UnderTheRule(key.nameId) ? FamilyFate::KeptEncoding : FamilyFate::KeptById, {}};
  }
  if (!Holds(text, oldFamily) && !Holds(text, oldJoined)) return {FamilyFate::Clear, {}};
  if (!UnderTheRule(key.nameId)) return {FamilyFate::KeptById, {}};

  std::u16string renamed;
  if (key.nameId == kNameIdPostScript) {
    std::u16string allowed;
    for (const char16_t c : newFamily) {
      if (IsPostScriptCharacter(c)) allowed += c;
    }
    if (allowed.empty()) return {FamilyFate::KeptPostScript, {}};
    renamed = ReplaceAll(text, oldFamily, allowed, oldJoined, allowed);
    if (renamed.size() > kPostScriptNameMax) {
      size_t cut = kPostScriptNameMax;
      if (renamed[cut - 1] >= 0xD800 && renamed[cut - 1] < 0xDC00) --cut;  // keep pairs whole
      renamed.resize(cut);
    }
  } else {
    // oldJoined is empty but for ID 3 here.
    renamed = ReplaceAll(text, oldFamily, newFamily, oldJoined, WithoutSpaces(newFamily));
  }
  FamilyRenaming result = {FamilyFate::Renamed, {}};
  if (!EncodeText(form, renamed, result.bytes)) return {FamilyFate::KeptCharacters, {}};
  return result;
}

// Without "/a": a record desktops list the font by that still holds the old
// family. A typographic family comes first, as it does for them.
void NoteListedFamily(const NameKey& key, const std::string& bytes,
                      const std::u16string& oldFamily) {
  if (key.nameId != kNameIdTypoFamily && key.nameId != kNameIdFamily) return;
  if (Font.FamilyListedById == kNameIdTypoFamily) return;
  if (Font.FamilyListedById == kNameIdFamily && key.nameId == kNameIdFamily) return;
  std::u16string text;
  if (!DecodeText(FormOf(key), bytes, text)) text = oldFamily;
  std::string units;
  EncodeText(TextForm::Utf16, text, units);
  Font.FamilyListedAs = DecodeName(reinterpret_cast<const uint8_t*>(units.data()),
                                   static_cast<uint16_t>(std::min<size_t>(units.size(), 0xFFFE)));
  Font.FamilyListedById = key.nameId;
}

void RenameFamilyRecords() {
  Font.FamilyLeft = FamilyLeftCounts();
  Font.FamilyListedAs.clear();
  Font.FamilyListedById = 0;
  Font.FamilyUnnamed = false;
  if (Shared.Interactive) return;
  const std::u16string oldFamily = OldFamily();
  // No record names the family then, and "/a" renames nothing but the three names.
  Font.FamilyUnnamed = oldFamily.empty();
  // The family as the name stage wrote it, so every record gets the same.
  const std::u16string newFamily = Utf16Units(Font.EncodedFamily);
  // Records that hold the family when it keeps its name are no news (and a
  // second run with the same name changes nothing).
  const bool counted = oldFamily != newFamily;

  for (int i = 0; i < Font.NameCount; ++i) {
    const std::string bytes = RecordBytes(i);
    NameKey key = KeyOf(i);
    const bool selected = i == Font.FamilyRecord.index || i == Font.FullRecord.index;
    // The run writes the two selected names as UTF-16 whatever their encoding.
    if (selected) key.encoding = 1;
    const FamilyRenaming result = RenameFamilyIn(key, bytes, oldFamily, newFamily);
    if (selected) {
      // Without the old family in it, a selected name gets what a run
      // without "/a" gives it; with it, the rule's result within the same
      // 255 characters.
      if (Shared.RenameAll && result.fate == FamilyFate::Renamed) {
        Font.NewStrings[static_cast<uint16_t>(i)] = WithinNameLimit(result.bytes);
      }
      continue;
    }
    if (!counted && result.fate != FamilyFate::Renamed) continue;
    if (counted && !Shared.RenameAll && result.fate != FamilyFate::Clear) {
      NoteListedFamily(key, bytes, oldFamily);
    }
    switch (result.fate) {
      case FamilyFate::Clear: break;
      case FamilyFate::Renamed:
        if (Shared.RenameAll) Font.NewStrings[static_cast<uint16_t>(i)] = result.bytes;
        break;
      case FamilyFate::KeptById: ++Font.FamilyLeft.nameId; break;
      case FamilyFate::KeptEncoding: ++Font.FamilyLeft.encoding; break;
      case FamilyFate::KeptCharacters: ++Font.FamilyLeft.characters; break;
      case FamilyFate::KeptPostScript: ++Font.FamilyLeft.postScript; break;
    }
  }
}

void ReportFamilyRecords() {
  if (!Shared.RenameAll) {
    // Only what the user will see: records no desktop lists (IDs 3, 6 ...) are no news.
    if (Font.FamilyListedById != 0) {
      WriteText(Channel::ScreenOut, "Desktops still list \"");
      WriteOutsideText(Channel::ScreenOut, Font.FamilyListedAs);
      WriteLine(Channel::ScreenOut, "\" (name ID " + std::to_string(Font.FamilyListedById) +
                                        "); /a renames the family.");
    }
    return;
  }
  if (Font.FamilyUnnamed) {
    WriteLine(Channel::ScreenOut, kNoOldFamilyLine);
    return;
  }
  const FamilyLeftCounts& left = Font.FamilyLeft;
  const int total = left.nameId + left.encoding + left.characters + left.postScript;
  if (total == 0) return;
  std::string why;
  AddReason(why, left.nameId, "by name ID");
  AddReason(why, left.encoding, "by encoding");
  AddReason(why, left.characters, "by a missing character");
  AddReason(why, left.postScript, "by PostScript rules");
  WriteLine(Channel::ScreenOut,
            Counted(total, "name record still holds", "name records still hold") +
                " the old family: " + why + ".");
}
