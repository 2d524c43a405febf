// Name text: UTF-16BE in the font, code page 437 everywhere else, and the
// full name made from the family and the style.
#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "truetype/truetype.h"

namespace {

// The code units of a name as it goes into the font; an odd final byte is no
// part of the text, as in decoding.
std::string WholeUnits(const std::string& encoded) {
  return encoded.substr(0, encoded.size() & ~size_t{1});
}

bool IsHighSurrogate(const std::string& encoded, size_t unit) {
  const auto high = static_cast<uint8_t>(encoded[2 * unit]);
  return high >= 0xD8 && high <= 0xDB;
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

std::string DeriveEncodedFullName(const std::string& family, const std::string& style) {
  const std::string styleUnits = WholeUnits(style);
  std::string full = WholeUnits(family);
  if (styleUnits != EncodeName("Regular") && styleUnits != EncodeName("Normal")) {
    full += EncodeName(" ") + styleUnits;
  }
  return WithinNameLimit(full);
}

std::string WithinNameLimit(const std::string& encoded) {
  // At most 255 code units, as the shown name; a pair is kept whole or
  // dropped, and a cut leaves no blank at the end.
  size_t units = std::min(encoded.size() / 2, kShortStringMax);
  if (units == encoded.size() / 2) return encoded.substr(0, 2 * units);
  if (IsHighSurrogate(encoded, units - 1)) --units;
  while (units > 0 && encoded[2 * units - 2] == '\0' && encoded[2 * units - 1] == ' ') --units;
  return encoded.substr(0, 2 * units);
}
