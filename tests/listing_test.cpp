// List mode: five lines on standard output, the banner on the screen.
#include <string>
#include <vector>

#include "font_fixture.h"

namespace {

class Listing : public FontRun {};

TEST_F(Listing, FiveLinesAsFound) {
  // Nothing is derived in list mode: the full name is whatever the font says.
  Write("orchard.ttf", FontWithNames({fontgen::MsName(1, "Orchard"), fontgen::MsName(2, "Bold"),
                                      fontgen::MsName(4, "Orchard Bold Condensed")}));
  ASSERT_EQ(Run({"orchard.ttf"}), 0);
  EXPECT_EQ(MemoryConsole().standardOutput,
            "\r\n"
            "File:             ORCHARD.TTF\r\n"
            "Font family name: Orchard\r\n"
            "Font style name:  Bold\r\n"
            "Full font name:   Orchard Bold Condensed\r\n");
  EXPECT_EQ(MemoryRowText(1)[0], '\xC9');  // the banner stays on the screen
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(Listing, NamesShownInCodePage437) {
  Write("f.ttf", FontWithNames({{3, 1, 0x0409, 1, fontgen::Utf16Be(std::u16string(u"Caf\u00e9"))},
                                {3, 1, 0x0409, 2, fontgen::Utf16Be(std::u16string(u"\u4e2d\u2019"))},
                                fontgen::MsName(4, "x")}));
  ASSERT_EQ(Run({"f.ttf"}), 0);
  EXPECT_NE(MemoryConsole().standardOutput.find("Font family name: Caf\x82\r\n"
                                                "Font style name:  ??\r\n"),
            std::string::npos);
}

}  // namespace
