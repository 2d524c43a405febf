// Loading the font: the size limit, read failures and the required tables.
#include <string>
#include <vector>

#include "font_fixture.h"
#include "run/arguments.h"
#include "truetype/truetype.h"

namespace {

using fontgen::SfntTable;

// Checks what a run reports when a font cannot be loaded or lacks required tables. Most tests
// write a built font to disk, call Run with command-line arguments, then compare the exit code and
// the console messages; one calls the parsing and loading steps itself to change the disk between
// them. The expected texts are put together from kUnable, RequiredTablesReport and Only, so a
// change of wording is made in one place. ImageMemoryAvailable and FileProbe are globals set after
// the font is written and before the run.
const std::vector<std::string> kUnable = {
    "Unable to process FONT.TTF.",
    "The file may not contain a TrueType font, or the font may be defective."};

// Builds the report in screen order: the two kUnable lines, the count line, and the end of the
// sentence that the count line breaks off. Hints about the kind of file are added by the caller
// after these four.
std::vector<std::string> RequiredTablesReport(const std::string& countLine) {
  std::vector<std::string> lines = kUnable;
  lines.push_back(countLine);
  lines.push_back("TrueType font.");
  return lines;
}

// Gives the count line for a partial set of tables; a file with none of them has a different
// sentence, written out where it is expected.
std::string Only(int count) {
  return "The file contains only " + std::to_string(count) +
         " of the 10 tables that must be present in every";
}

class Loading : public FontRun {};

TEST_F(Loading, SizeLimitIs650000BytesWithTheAllowance) {
  // The load needs 765 bytes beyond the file: 649235 + 765 is exactly 650000, and one byte more in
  // the file passes the limit.
  for (const size_t size : {649235u, 649236u}) {
    fontgen::FontRecipe r;
    r.namePlace = fontgen::NamePlace::First;  // an odd size needs name before the filler
    r.totalSize = size;
    Write("font.ttf", fontgen::BuildFont(r));
    // Makes sure the builder hit the exact size, since the test means nothing if the file is a
    // byte off.
    ASSERT_EQ(Read("font.ttf").size(), size);
    if (size == 649235u) {
      EXPECT_EQ(Run({"font.ttf"}), 0);
      EXPECT_EQ(Messages(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Run({"font.ttf"}), 1);
      EXPECT_EQ(Messages(),
                (std::vector<std::string>{
                    "Insufficient memory to load the font.",
                    "glyphtag reads fonts of up to 649,235 bytes; FONT.TTF has 649,236."}));
    }
  }
}

TEST_F(Loading, MemoryThatIsNotThere) {
  Write("font.ttf", FontNamed("Orchard", fontgen::Style::Regular));
  // The font is within the size limit here, so the message has only its first line, without the
  // one that names the limit and the file's size.
  ImageMemoryAvailable = 1000;
  EXPECT_EQ(Run({"font.ttf"}), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Insufficient memory to load the font."});
}

TEST_F(Loading, ShortReadReportsCode100) {
  Write("font.ttf", FontNamed("Orchard", fontgen::Style::Regular));
  // Reads are counted from 0, so the very first one comes up short.
  FileProbe.shortReadAt = 0;
  EXPECT_EQ(Run({"font.ttf", "out.ttf", "New"}), 1);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Error trying to load the font.  ErrorCode: 100"});
  // A rename was asked for, but a failed load must not leave an output file behind.
  EXPECT_FALSE(Exists("out.ttf"));
}

TEST_F(Loading, InputGoneBeforeTheLoadIsARunTimeError) {
  Write("font.ttf", FontNamed("Orchard", fontgen::Style::Regular));
  StartMemoryConsole(0x07, {});
  // Shared is a global that outlives a run, so it is replaced whole before the arguments go in.
  Shared = RunValues();
  Shared.Arguments = {"font.ttf", "out.ttf", "New"};
  ParseArguments();
  // The removal has to fall between ParseArguments and LoadFont, which is why the steps are called
  // one by one.
  std::remove("font.ttf");
  // LoadFont ends the run by throwing ProcessEnded, which carries the exit code. Without FAIL, a
  // load that simply returned would go unnoticed here.
  try {
    LoadFont();
    FAIL() << "loaded a file that is gone";
  } catch (const ProcessEnded& e) {
    // Code 2 sets a run-time error apart from the refusals in the other tests, which end with 1.
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_EQ(Listing(), "Runtime error 002 at LoadFont.\r\n");
  EXPECT_FALSE(Exists("out.ttf"));
}

TEST_F(Loading, ReadsOneRequestPerBlock) {
  fontgen::FontRecipe r;
  r.totalSize = 130004;
  Write("font.ttf", fontgen::BuildFont(r));
  EXPECT_EQ(Run({"font.ttf"}), 0);
  // The whole list is compared, so any further recorded read during the run would fail the test:
  // 65000 + 65000 + 4 is the file exactly once.
  EXPECT_EQ(FileProbe.readRequests, (std::vector<size_t>{65000, 65000, 4}));
}

// Tables with these tags, in this directory order, each a few bytes long.
constexpr std::uint32_t kOpenTypeCff = 0x4F54544F;  // "OTTO"

// Builds a font whose tables hold four bytes each, keeping the caller's order because the tests
// depend on which slot a tag is in. The checksum adjustment is left out: it sits at offset 8 of
// the head table, beyond these four bytes.
std::string Directory(const std::vector<std::string>& tags, std::uint32_t version = 0x00010000) {
  std::vector<SfntTable> tables;
  for (const std::string& tag : tags) tables.push_back({tag, "data"});
  fontgen::AssembleOptions options;
  options.sortDirectory = false;
  options.setCheckSumAdjustment = false;
  options.sfntVersion = version;
  return fontgen::AssembleSfnt(tables, options);
}

TEST_F(Loading, RequiredTablesAreCountedInTheFirstSlots) {
  const std::vector<std::string> ten = {"cmap", "glyf", "head", "hhea", "hmtx",
                                        "loca", "maxp", "name", "post", "OS/2"};
  struct Case {
    const char* name;
    std::string font;
    std::vector<std::string> report;  // empty: the check passes
  };
  std::vector<std::string> duplicated = ten;
  // The second glyf takes the place of post, so ten entries hold nine different required tags, and
  // the expected count is 9.
  duplicated[8] = "glyf";
  std::vector<std::string> wrongCase = ten;
  // Two of the ten tags differ in case only, which leaves 8.
  wrongCase[0] = "CMAP";
  wrongCase[9] = "os/2";
  std::vector<std::string> postLate = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                                       "name", "OS/2"};
  // Nine required tables and eleven fillers, xt10 to xt20, fill slots 0 to 19.
  for (int i = 0; i < 11; ++i) postLate.push_back("xt" + std::to_string(10 + i));
  // Copied before post is added, so this list has 20 entries and nine of the required tables.
  std::vector<std::string> withPost = postLate;
  postLate.push_back("post");  // slot 20 of 21
  // Without glyf and loca, eight of the ten required tables are there; the CFF table does not
  // count.
  const std::vector<std::string> cff = {"CFF ", "cmap", "head", "hhea", "hmtx",
                                        "maxp", "name", "post", "OS/2"};
  std::vector<std::string> cffReport = RequiredTablesReport(Only(8));
  cffReport.push_back(
      "Its outlines are PostScript (CFF): glyphtag renames TrueType fonts only.");
  std::vector<std::string> cffWithGlyf = cff;
  // With glyf the count rises to 9 and the PostScript line is no longer expected, even under the
  // OTTO tag.
  cffWithGlyf.push_back("glyf");
  // A web font or a collection: the tag that says so, and its header.
  const auto kindReport = [](const char* kind) {
    std::vector<std::string> report = RequiredTablesReport(
        "The file doesn't contain any of the 10 tables that must be present in every");
    report.push_back(std::string("It is ") + kind + ": glyphtag renames single TrueType fonts only.");
    return report;
  };
  // Zeros match no table tag, so the count is none, and only the four bytes in front decide the
  // last line of the report.
  const std::string header(44, '\0');
  const std::vector<Case> cases = {
      {"PostScript outlines are named", Directory(cff, kOpenTypeCff), cffReport},
      {"the same tables without the OTTO tag", Directory(cff), RequiredTablesReport(Only(8))},
      {"an OTTO tag with glyf is only a damaged font", Directory(cffWithGlyf, kOpenTypeCff),
       RequiredTablesReport(Only(9))},
      {"duplicate replaces a missing one", Directory(duplicated), RequiredTablesReport(Only(9))},
      {"tags are case-sensitive", Directory(wrongCase), RequiredTablesReport(Only(8))},
      {"a table past slot 20 counts when the directory lists it", Directory(postLate), {}},
      {"a WOFF web font", "wOFF" + header, kindReport("a WOFF web font")},
      {"a WOFF2 web font", "wOF2" + header, kindReport("a WOFF2 web font")},
      {"a font collection", "ttcf" + header, kindReport("a font collection")},
      {"not a font", std::string(400, 'x'),
       RequiredTablesReport("The file doesn't contain any of the 10 tables that must be "
                            "present in every")},
      {"empty file", std::string(),
       RequiredTablesReport("The file doesn't contain any of the 10 tables that must be "
                            "present in every")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("font.ttf", c.font);
    // The exit code is 1 even for the row with an empty report, because its tables are refused
    // later.
    EXPECT_EQ(Run({"font.ttf"}), 1);
    if (c.report.empty()) {
      // Past the check, these few-byte tables are refused for what they are.
      ASSERT_FALSE(Messages().empty());
      // A font stopped by the tag check has kUnable[1] as its second line, so a different line
      // shows that the check was passed.
      EXPECT_NE(Messages()[1], kUnable[1]);
    } else {
      EXPECT_EQ(Messages(), c.report);
    }
  }
  // A directory claiming fewer tables than it holds: the first 20 slots are
  // still examined.
  std::string font = Directory(withPost);
  // Offset 4 of the header is the number of tables. It now says 3 while 20 entries follow, and the
  // count of 9 shows that the entries past the third were looked at.
  PutBe16(font, 4, 3);
  Write("font.ttf", font);
  Run({"font.ttf"});
  EXPECT_EQ(Messages(), RequiredTablesReport(Only(9)));
}

TEST_F(Loading, FileShorterThanItsTagsReadsZeros) {
  // Ten tags in 172 bytes: the slots after them lie in the cleared allowance.
  std::string font = Directory({"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                                "name", "post", "OS/2"});
  // Keeps the 12-byte header and ten directory entries of 16 bytes, 172 in all, and cuts off all
  // the table data.
  font.resize(12 + 16 * 10);
  Write("font.ttf", font);
  EXPECT_EQ(Run({"font.ttf"}), 1);
  const std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 2u);  // past the tag check, stopped as damaged
  EXPECT_EQ(lines[0], "Unable to process FONT.TTF.");
}

}  // namespace
