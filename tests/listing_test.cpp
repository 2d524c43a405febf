// List mode: five lines on standard output, the banner on the screen.
#include <string>
#include <vector>

#include "font_fixture.h"

namespace {

class ListMode : public FontRun {};

TEST_F(ListMode, FiveLinesAsFound) {
  // Nothing is derived in list mode: the full name is whatever the font says.
  Write("orchard.ttf", FontWithNames({fontgen::MsName(1, "Orchard"), fontgen::MsName(2, "Bold"),
                                      fontgen::MsName(4, "Orchard Bold Condensed")}));
  ASSERT_EQ(Run({"orchard.ttf"}), 0);
  EXPECT_EQ(MemoryConsole().standardOutput,
            ExpectedListing(ListingRows("ORCHARD.TTF", "Orchard", "Bold", "Orchard Bold Condensed")));
  EXPECT_EQ(MemoryRowText(1)[0], '\xC9');  // the banner stays on the screen
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// As the terminal gets them: UTF-8 of code page 437, "?" for what it lacks,
// and a control as its picture, in-process as on the terminal, so no line of
// the listing can be forged.
TEST_F(ListMode, NamesShownAsTheTerminalGetsThem) {
  const struct {
    const char* what;
    std::vector<fontgen::NameRecord> names;
    const char *family, *style, *full;
  } cases[] = {
      {"code page 437",
       {{3, 1, 0x0409, 1, fontgen::Utf16Be(std::u16string(u"Caf\u00e9"))},
        {3, 1, 0x0409, 2, fontgen::Utf16Be(std::u16string(u"\u4e2d\u2019"))},
        fontgen::MsName(4, "x")},
       "Caf\xc3\xa9", "??", "x"},
      {"controls",
       {fontgen::MsName(1, "Evil\nName"), fontgen::MsName(2, "Bo\rld"), fontgen::MsName(4, "x\x1b[2J")},
       "Evil\xe2\x97\x99Name", "Bo\xe2\x99\xaald", "x\xe2\x86\x90[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("f.ttf", FontWithNames(c.names));
    ASSERT_EQ(Run({"f.ttf"}), 0);
    EXPECT_EQ(MemoryConsole().standardOutput,
              ExpectedListing(ListingRows("F.TTF", c.family, c.style, c.full)));
  }
}

}  // namespace

namespace {

// Every record in the table's order, as text where it decodes exactly and as
// hex where it does not; UTF-8 of the font's own characters, JSON-escaped.
TEST_F(ListMode, JsonGivesEveryRecord) {
  const std::string loneSurrogate("\xD8\x3D\x00" "A", 4);
  const std::string twoLowSurrogates("\x00" "A" "\xDC\x00\xDC\x00", 6);
  Write("f.ttf", FontWithNames({
                     {1, 0, 0, 1, "Caf\x8E"},  // Mac Roman e-acute
                     {3, 1, 0x0409, 1, fontgen::Utf16Be(std::u16string(u"Caf\u00e9 \u4e2d"))},
                     {3, 1, 0x0409, 2, fontgen::Utf16Be(std::u16string(u"Bold\U0001F600"))},
                     {3, 1, 0x0409, 4, fontgen::Utf16Be(std::string("\"Q\"\\\t\x01"))},
                     {3, 1, 0x0409, 5, loneSurrogate},
                     {3, 1, 0x0409, 6, "odd"},
                     {3, 1, 0x0409, 7, twoLowSurrogates},
                     {3, 2, 0x0411, 1, "\x83\x41"},  // Shift-JIS
                 }));
  ASSERT_EQ(Run({"--json", "f.ttf"}), 0);
  EXPECT_EQ(MemoryConsole().standardOutput,
            "{\"file\": \"f.ttf\", \"family\": \"Caf\xC3\xA9 \xE4\xB8\xAD\", "
            "\"style\": \"Bold\xF0\x9F\x98\x80\", \"full\": \"\\\"Q\\\"\\\\\\t\\u0001\", "
            "\"records\": [\n"
            "  {\"platform\": 1, \"encoding\": 0, \"language\": 0, \"nameID\": 1, \"text\": "
            "\"Caf\xC3\xA9\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 1, \"text\": "
            "\"Caf\xC3\xA9 \xE4\xB8\xAD\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 2, \"text\": "
            "\"Bold\xF0\x9F\x98\x80\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 4, \"text\": "
            "\"\\\"Q\\\"\\\\\\t\\u0001\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 5, \"hex\": "
            "\"d83d0041\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 6, \"hex\": "
            "\"6f6464\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 7, \"hex\": "
            "\"0041dc00dc00\"},\n"
            "  {\"platform\": 3, \"encoding\": 2, \"language\": 1041, \"nameID\": 1, \"hex\": "
            "\"8341\"}\n"
            "]}\n");
  EXPECT_EQ(MemoryRowText(1), std::string(80, ' ')) << "no banner";
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// The last control character (0x1F) is escaped, and so are a quotation mark
// and a backslash in the file name.
TEST_F(ListMode, JsonEscapesTheTopControlAndTheFileName) {
  Write("a\"b\\c.ttf", FontWithNames({fontgen::MsName(1, "x\x1fy"), fontgen::MsName(2, "Bold"),
                                       fontgen::MsName(4, "x")}));
  ASSERT_EQ(Run({"--json", "a\"b\\c.ttf"}), 0);
  EXPECT_EQ(MemoryConsole().standardOutput.substr(0, 46),
            "{\"file\": \"a\\\"b\\\\c.ttf\", \"family\": \"x\\u001Fy\", ");
}

// A font that loads lists every record, though it lacks some of the three
// names (a Macintosh-only font, one with an empty full name): those are null.
TEST_F(ListMode, JsonListsAFontWithoutTheThreeNames) {
  Write("mac.ttf", FontWithNames({fontgen::MacName(1, "Orchard"), fontgen::MsName(2, "Bold"),
                                  {3, 1, 0x0409, 4, ""}}));
  ASSERT_EQ(Run({"--json", "mac.ttf"}), 0);
  EXPECT_EQ(Listing(),
            "{\"file\": \"mac.ttf\", \"family\": null, \"style\": \"Bold\", \"full\": null, "
            "\"records\": [\n"
            "  {\"platform\": 1, \"encoding\": 0, \"language\": 0, \"nameID\": 1, \"text\": "
            "\"Orchard\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 2, \"text\": "
            "\"Bold\"},\n"
            "  {\"platform\": 3, \"encoding\": 1, \"language\": 1033, \"nameID\": 4, \"text\": "
            "\"\"}\n"
            "]}\n");
  EXPECT_EQ(Messages(kRowAfterEditor), std::vector<std::string>{});
}

// The JSON listing refuses what list mode refuses, with the same message and
// status, and without the banner, but for a font without the three names;
// --quiet leaves out the banner and says which font a message is about.
TEST_F(ListMode, JsonAndQuietRuns) {
  Write("f.ttf", FontWithNames({fontgen::MsName(1, "Orchard"), fontgen::MsName(2, "Bold"),
                                fontgen::MsName(4, "Orchard Bold")}));
  Write("mac.ttf", FontWithNames({fontgen::MacName(1, "Orchard")}));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> messages;
    bool banner;
  };
  const std::vector<Case> cases = {
      {{"--json", "gone.ttf"}, 1, {"Can't find file GONE.TTF."}, false},
      {{"mac.ttf"}, 1, {"Unable to find the Microsoft US English versions of the font names."},
       true},
      {{"--json"}, 1, {"Use --json with one font file: glyphtag --json FONT.TTF"}, false},
      {{"--json", "f.ttf", "out.ttf"}, 1,
       {"Use --json with one font file: glyphtag --json FONT.TTF"}, false},
      {{"-q", "--json", "f.ttf"}, 0, {}, false},
      {{"--quiet", "gone.ttf"}, 1, {"glyphtag: gone.ttf: Can't find file GONE.TTF."}, false},
      {{"-q", "f.ttf", "out.ttf", "Quince"}, 0, {}, false},
      {{"./--quiet"}, 1, {"Can't find file ./--QUIET."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_EQ(Messages(c.banner ? 5 : 1), c.messages);
    EXPECT_EQ(MemoryRowText(1)[0] == '\xC9', c.banner);
  }
  EXPECT_TRUE(Exists("out.ttf"));
}

}  // namespace
