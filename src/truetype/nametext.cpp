// Name text: UTF-16BE in the font, code page 437 everywhere else.
#include <vector>

#include "console/editor.h"
#include "console/listing.h"
#include "image/image.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "truetype/truetype.h"

namespace {

struct FoundName {
  ShortString text;
  std::string bytes;  // the record's string as stored
};

FoundName ReadName(const NameSlot& slot) {
  FoundName name;
  name.bytes.resize(slot.length);
  // The naming table's check made sure the string lies inside the font.
  if (!ReadImageBytes(Font.StorageStart + slot.offset, slot.length,
                      reinterpret_cast<uint8_t*>(name.bytes.data()))) {
    RejectDamagedFont("A name string lies outside the file.");
  }
  name.text = DecodeName(reinterpret_cast<const uint8_t*>(name.bytes.data()), slot.length);
  return name;
}

// A name left as found keeps the record's own bytes, so nothing the code page
// cannot show is lost on the way through.
std::string EncodeNew(const ShortString& text, const FoundName& found) {
  return text == found.text ? found.bytes : EncodeName(text);
}

}  // namespace

ShortString DecodeName(const uint8_t* bytes, uint16_t length) {
  ShortString text;
  const size_t n = length / 2u;
  for (size_t k = 0; k < n && text.size() < kShortStringMax; ++k) {
    const char32_t unit = static_cast<char32_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
    const int b = UnicodeToCp437(unit);
    text += b < 0 ? '?' : static_cast<char>(b);
  }
  return text;
}

std::string EncodeName(const ShortString& text) {
  std::string out;
  out.reserve(2 * text.size());
  for (char c : text) {
    const char32_t code = Cp437ToNameCharacter(static_cast<uint8_t>(c));
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  return out;
}

void ObtainNewNames() {
  const FoundName family = ReadName(Font.FamilyRecord);
  const FoundName style = ReadName(Font.StyleRecord);
  const FoundName full = ReadName(Font.FullRecord);

  if (!Shared.ChangeRequested) ListNames(family.text, style.text, full.text);
  if (Shared.Interactive) {
    // Found before the names are typed, not after: the error the write would give.
    if (const int err = ProbeOutputDirectory(Shared.OutFilePath)) RunTimeError(err, "WriteFont");
    EditNames(family.text, style.text, full.text);
  } else {
    Shared.NewStyle = style.text;
    Shared.NewFull = DeriveFullName(Shared.NewFamily, Shared.NewStyle);
  }
  Font.EncodedFamily = EncodeNew(Shared.NewFamily, family);
  Font.EncodedStyle = EncodeNew(Shared.NewStyle, style);
  Font.EncodedFull = EncodeNew(Shared.NewFull, full);
  Font.NewStrings = {{Font.FamilyRecord.index, Font.EncodedFamily},
                     {Font.StyleRecord.index, Font.EncodedStyle},
                     {Font.FullRecord.index, Font.EncodedFull}};
}
