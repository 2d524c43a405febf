// Name text: decoding, encoding and the derived full name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontbuilder.h"
#include "truetype/truetype.h"

namespace {

// The length goes along with the bytes, so zero bytes inside a name count as data. It is narrowed
// to 16 bits, so a string passed here must stay under 65536 bytes.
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
  // The strings need an explicit length, since a plain literal would end at its first zero byte.
  // Two code units can share one byte of text: 00 A7 and 00 15 both decode to 0x15, but 0x15
  // encodes to 00 A7, so the control has no round trip.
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
    // Where decoding loses something there is no way back: a "?" does not tell that it was U+2019,
    // and a dropped odd byte is gone.
    if (c.roundTrip) {
      EXPECT_EQ(EncodeName(c.text), c.utf16);
    }
  }
}

TEST(NameText, LongNames) {
  std::string bytes;
  // The literal is a zero byte and the letter x, not a hex escape. The loop builds 300 characters
  // in 600 bytes, of which decoding keeps 255.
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
  // A style of exactly Regular or Normal is left out; the match minds case, so "regular" stays.
  // The blank between the parts goes in even when one of them is empty.
  const std::vector<Case> cases = {
      {"Quillmark", "Bold Italic", "Quillmark Bold Italic"},
      {"Quillmark", "Regular", "Quillmark"},
      {"Quillmark", "Normal", "Quillmark"},
      {"Quillmark", "regular", "Quillmark regular"},
      {"", "Italic", " Italic"},
      {"Quillmark", "", "Quillmark "},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveFullName(c.family, c.style), c.full);
  // 200 letters, a blank and 100 letters make 301 characters, cut to 255.
  EXPECT_EQ(DeriveFullName(std::string(200, 'f'), std::string(100, 's')).size(), 255u);
  // A cut leaves no blank at the end; a name that ends in one keeps it.
  EXPECT_EQ(DeriveFullName(std::string(254, 'f'), "Bold"), std::string(254, 'f'));
  EXPECT_EQ(DeriveFullName(std::string(253, 'f'), "B d"), std::string(253, 'f') + " B");
}

// The same rule on the names as they go into the font: their own characters,
// code units past what the code page holds and surrogate pairs included.
TEST(NameText, DeriveEncodedFullName) {
  using fontgen::Utf16Be;
  // One character as a surrogate pair: two code units, four bytes. A cut between them would leave
  // half a character.
  const std::string smile = Utf16Be(std::u16string(u"\U0001F600"));
  struct Case {
    const char* name;
    std::string family, style, full;  // UTF-16BE
  };
  // The limit counts code units, not bytes. With 53 s the name is 200 + 1 + 53 = 254 units, so the
  // pair would take units 255 and 256 and goes as a whole; with 52 it ends exactly at 255 and the
  // s after it is cut.
  const std::vector<Case> cases = {
      {"style's own letters", Utf16Be("Nowa"), Utf16Be(u"Pogrubiona \u0141\u00f3d\u017a"),
       Utf16Be(u"Nowa Pogrubiona \u0141\u00f3d\u017a")},
      {"family's own letters", Utf16Be("Bob\xe2\x80\x99s Font"), Utf16Be("Bold"),
       Utf16Be("Bob\xe2\x80\x99s Font Bold")},
      {"Regular", Utf16Be("Nowa"), Utf16Be("Regular"), Utf16Be("Nowa")},
      {"Normal", Utf16Be("Nowa"), Utf16Be("Normal"), Utf16Be("Nowa")},
      {"regular in lower case", Utf16Be("Nowa"), Utf16Be("regular"), Utf16Be("Nowa regular")},
      {"Regular with an odd final byte", Utf16Be("Nowa"), Utf16Be("Regular") + "\x01",
       Utf16Be("Nowa")},
      {"odd final bytes dropped", Utf16Be("Nowa") + "N", Utf16Be("Bold") + "B", Utf16Be("Nowa Bold")},
      {"empty family", "", Utf16Be("Italic"), Utf16Be(" Italic")},
      {"cut at 255 code units", Utf16Be(std::string(200, 'f')), Utf16Be(std::string(100, 's')),
       Utf16Be(std::string(200, 'f') + " " + std::string(54, 's'))},
      {"a pair across the cut is dropped", Utf16Be(std::string(200, 'f')),
       Utf16Be(std::string(53, 's')) + smile, Utf16Be(std::string(200, 'f') + " " + std::string(53, 's'))},
      {"a pair just before the cut stays", Utf16Be(std::string(200, 'f')),
       Utf16Be(std::string(52, 's')) + smile + Utf16Be("s"),
       Utf16Be(std::string(200, 'f') + " " + std::string(52, 's')) + smile},
      {"no blank at the end of a cut", Utf16Be(std::string(254, 'f')), Utf16Be("Bold"),
       Utf16Be(std::string(254, 'f'))},
      {"nor blanks", Utf16Be(std::string(252, 'f')), Utf16Be("B   d"),
       Utf16Be(std::string(252, 'f') + " B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeriveEncodedFullName(c.family, c.style), c.full);
  }
}

}  // namespace
