// Name text: decoding, encoding and the derived full name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "truetype/truetype.h"

namespace {

std::string Decoded(const std::string& bytes) {
  return DecodeName(reinterpret_cast<const uint8_t*>(bytes.data()),
                    static_cast<uint16_t>(bytes.size()));
}

TEST(NameText, DecodeAndEncode) {
  struct Case {
    const char* name;
    std::string utf16;
    std::string text;  // code page 437
    bool roundTrip;    // encoding the text gives the bytes back
  };
  const std::vector<Case> cases = {
      {"ASCII", std::string("\0R\0o\0m\0a\0n", 10), "Roman", true},
      {"Latin-1 letter", std::string("\0\xe9", 2), "\x82", true},
      {"box drawing", std::string("\x25\x54", 2), "\xC9", true},
      {"no code page 437 character", std::string("\x20\x19", 2), "?", false},
      {"no-break space", std::string("\0\xa0", 2), "\xFF", true},
      {"control stays a control", std::string("\0\x01", 2), "\x01", true},
      {"section sign", std::string("\0\xa7", 2), "\x15", true},
      {"pilcrow", std::string("\0\xb6", 2), "\x14", true},
      {"the control the section sign's picture shows", std::string("\0\x15", 2), "\x15", false},
      {"odd final byte ignored", std::string("\0A\0B\0C\0", 7), "ABC", false},
      {"one byte", std::string("\0", 1), "", false},
      {"empty", std::string(), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decoded(c.utf16), c.text);
    if (c.roundTrip) {
      EXPECT_EQ(EncodeName(c.text), c.utf16);
    }
  }
}

TEST(NameText, LongNames) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += std::string("\0x", 2);
  EXPECT_EQ(Decoded(bytes), std::string(255, 'x'));
  // Encoded whole, two bytes a character, past what a short string holds.
  EXPECT_EQ(EncodeName(std::string(255, 'x')), bytes.substr(0, 510));
}

TEST(NameText, DeriveFullName) {
  struct Case {
    const char* family;
    const char* style;
    const char* full;
  };
  const std::vector<Case> cases = {
      {"Quillmark", "Bold Italic", "Quillmark Bold Italic"},
      {"Quillmark", "Regular", "Quillmark"},
      {"Quillmark", "Normal", "Quillmark"},
      {"Quillmark", "regular", "Quillmark regular"},
      {"", "Italic", " Italic"},
      {"Quillmark", "", "Quillmark "},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveFullName(c.family, c.style), c.full);
  EXPECT_EQ(DeriveFullName(std::string(200, 'f'), std::string(100, 's')).size(), 255u);
}

}  // namespace
