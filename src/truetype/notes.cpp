// The lines after the write on what other systems make of the new names:
// Windows' 31 characters of a family name, and the style bits applications
// read instead of the style name.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/console.h"
#include "truetype/truetype.h"

namespace {

constexpr size_t kWindowsFamilyMax = 31;
constexpr int32_t kOs2SelectionOffset = 62;  // fsSelection: bit 0 italic, bit 5 bold
constexpr int32_t kHeadMacStyleOffset = 44;  // macStyle: bit 0 bold, bit 1 italic

// Characters, a surrogate pair counting once.
size_t CharacterCount(const std::u16string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char16_t c) {
    return c < 0xDC00 || c > 0xDFFF;
  }));
}

// The table's offset when the font has one of this tag at least `length`
// bytes long, else -1.
int64_t TableAtLeast(const char* tag, int32_t length) {
  for (int i = 0; i < Font.NumTables; ++i) {
    if (EntryTagIs(i, tag) && EntryField(i, kEntryLength) >= static_cast<uint32_t>(length)) {
      return EntryField(i, kEntryOffset);
    }
  }
  return -1;
}

struct StyleBits {
  bool known = false;
  bool bold = false;
  bool italic = false;
};

// As applications read them: OS/2 fsSelection, else head macStyle where
// the OS/2 table is too short to hold it.
StyleBits FontStyleBits() {
  StyleBits bits;
  const int64_t os2 = TableAtLeast("OS/2", kOs2SelectionOffset + 2);
  if (os2 >= 0) {
    const uint16_t selection = FieldU16(static_cast<int32_t>(os2 + kOs2SelectionOffset));
    return {true, (selection & 0x20) != 0, (selection & 0x01) != 0};
  }
  const int64_t head = TableAtLeast("head", kHeadMacStyleOffset + 2);
  if (head >= 0) {
    const uint16_t style = FieldU16(static_cast<int32_t>(head + kHeadMacStyleOffset));
    return {true, (style & 0x01) != 0, (style & 0x02) != 0};
  }
  return bits;
}

// The bits a style name of the four standard styles says, if it is one.
StyleBits BitsOfStyleName(const ShortString& style) {
  std::string lower;
  for (const char c : style) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    bool bold, italic;
  };
  static const Named kNames[] = {
      {"regular", false, false}, {"normal", false, false},      {"bold", true, false},
      {"italic", false, true},   {"oblique", false, true},      {"bold italic", true, true},
      {"bold oblique", true, true}};
  for (const Named& n : kNames) {
    if (lower == n.name) return {true, n.bold, n.italic};
  }
  return {};
}

const char* StyleOfBits(const StyleBits& bits) {
  if (bits.bold) return bits.italic ? "Bold Italic" : "Bold";
  return bits.italic ? "Italic" : "Regular";
}

}  // namespace

void ReportOtherSystems() {
  if (Shared.NewFamilyOrigin == NameOrigin::Typed) {
    const size_t length = CharacterCount(Utf16Units(Font.EncodedFamily));
    if (length > kWindowsFamilyMax) {
      // Message: Windows shows at most 31 characters of a family name; this one has N.
      WriteLine(Channel::ScreenOut,
                "Windows shows at most 31 characters of a family name; this one has " +
                    std::to_string(length) + ".");
    }
  }
  // Only a style typed in the editor: automatic mode keeps the font's own.
  if (Shared.Interactive && Shared.NewStyleOrigin == NameOrigin::Typed) {
    const StyleBits said = BitsOfStyleName(Shared.NewStyle);
    const StyleBits bits = FontStyleBits();
    if (said.known && bits.known && (said.bold != bits.bold || said.italic != bits.italic)) {
      // Message: Applications that read the style bits still take this font as STYLE.
      WriteLine(Channel::ScreenOut, std::string("Applications that read the style bits still take "
                                                "this font as ") +
                                        StyleOfBits(bits) + ".");
    }
  }
}
