// The help pager on the in-memory screen: its four pages, paging and leaving.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/memory_screen.h"
#include "console/help.h"
#include "platform/keys.h"
#include "console/banner.h"
#include "run/arguments.h"
#include "run/driver.h"
#include "state/values.h"

namespace {

const std::vector<int> kPgDn = {0, kScanPgDn};
const std::vector<int> kPgUp = {0, kScanPgUp};

std::vector<int> Keys(std::initializer_list<std::vector<int>> groups) {
  std::vector<int> keys;
  for (const std::vector<int>& g : groups) keys.insert(keys.end(), g.begin(), g.end());
  return keys;
}

std::string Spaces(size_t n) { return std::string(n, ' '); }

const std::string kDoubleRule(77, '\xCD');
const std::string kSingleRule(78, '\xC4');

std::vector<std::string> PageText(int page) {
  switch (page) {
    case 1:
      return {
          "\xC9" + kDoubleRule + "\xBB",
          "\xBA" + Spaces(32) + "GLYPHTAG 2.0" + Spaces(33) + "\xBA",
          "\xBA" + Spaces(11) + kMakerNotice + Spaces(11) + "\xBA",  // 55 of 77 columns
          "\xC8" + kDoubleRule + "\xBC",
          "",
          "   This program allows you to change the names specified as font family name,",
          "font style name, and full font name in a TrueType font.  (Only the names for",
          "the US English version on the Microsoft platform are altered.)  You can specify",
          "that the font with the modified names is to be written into a new file or back",
          "into the original file.",
          "",
          "   Two arguments are required.  The first is the name of the file containing",
          "the TrueType font to be modified.  The second argument is the name of the file",
          "into which the modified font is to be written.  This may be the same file",
          "specified by the first argument, in which case the original font will be",
          "replaced by the modified font, or a different file, in which case the original",
          "font will continue to exist in the file specified by the first argument.",
          "Unless you have a backup of the original file, it's advisable to write the",
          "modified font into a different file.",
          "",
          "   Specifying '*' as the second argument is equivalent to specifying the same",
          "file name specified as the first argument.",
      };
    case 2:
      return {
          "   A third argument is optional.  If present, it specifies the new font family",
          "name, e.g. 'Quillmark', 'Brackenfold Serif'.  (Single quotation marks around",
          "the name aren't required.)  When the new font family name is specified by an",
          "argument, GLYPHTAG doesn't prompt you for the other names; it generates them",
          "itself.  The  original font style name is retained.  The new full font name is",
          "set to the new font family name followed by a space and the original font style",
          "name unless the original font style name is 'Regular' or 'Normal', in which",
          "case the new full font name is identical with the new font family name.",
          "",
          "   If, for instance, the font style name of the font in CASABLCI.TTF is",
          "'Italic', the command",
          "",
          Spaces(19) + "glyphtag casablci.ttf zefirin.ttf Zefirin",
          "",
          "will set the font family name of the modified font to 'Zefirin', the font style",
          "name to 'Italic', and the full font name to 'Zefirin Italic'.  But if the font",
          "style name of the font in ARABIAN.TTF is 'Regular', the command",
          "",
          Spaces(15) + "glyphtag arabian.ttf dunelant.ttf Dune Lantern",
          "",
          "will produce a modified font with font family name 'Dune Lantern', font",
          "style name 'Regular', and full font name 'Dune Lantern', not 'Dune",
          "Lantern Regular'.",
      };
    case 3:
      return {
          "",
          "   If there is no third argument, GLYPHTAG will show you all three names as",
          "they are specified in the font and prompt you to enter new names.",
          "",
          "   When the file specified as the second argument already exists, GLYPHTAG",
          "asks you to verify that it is okay to reuse the file.  You can force GLYPHTAG",
          "to reuse the file without asking permission by placing the option '/r' after",
          "the arguments.  Either of these commands, for example, would cause GLYPHTAG to",
          "ask permission to write the modified file back into the file containing the",
          "original font in addition to prompting you for the new names:",
          "",
          Spaces(22) + "glyphtag paradisn.ttf paradisn.ttf",
          "",
          Spaces(22) + "glyphtag paradisn.ttf *",
          "",
          "If you wanted (in a batch file, say) to suppress all prompts, you could supply",
          "the new font family name as a third argument to suppress the prompts for the",
          "new font names and use the option '/r' to suppress the prompt for permission",
          "to overwrite the file containing the original font:",
          "",
          Spaces(20) + "glyphtag paradisn.ttf * Park Avenue /r",
      };
    default:
      return {
          kSingleRule,
          "",
          "   If you simply want to know the names specified in a TrueType font without",
          "changing them, invoke GLYPHTAG with the name of the font file as the only",
          "argument.  For example:",
          "",
          Spaces(21) + "glyphtag \\windows\\system\\arialbd.ttf",
          "",
          kSingleRule,
          "",
          "   See GLYPHTAG.DOC for information on how to change the colors used by",
          "GLYPHTAG on the screen on which it prompts you for the new names.",
      };
  }
}

std::string Footer(int page) {
  const std::string next = "PgDn: next page", previous = "PgUp: previous page",
                    leave = "Esc: return to DOS";
  if (page == 1) return next + Spaces(45) + leave;
  if (page == 4) return Spaces(30) + previous + Spaces(11) + leave;
  return next + Spaces(15) + previous + Spaces(11) + leave;
}

std::string RowAttrs(int row) {
  std::string attrs;
  for (const MemoryCell& c : MemoryConsole().cells[row - 1]) attrs += static_cast<char>(c.attr);
  return attrs;
}

std::string Padded(const std::string& text) { return text + Spaces(kScreenColumns - text.size()); }

// A page is captured by ending the run with the interrupt while it is shown:
// Esc would clear the screen. The interrupt writes "^C" and a line end just past
// the footer (column 79 of row 25); the wrap after column 80 and the line feed
// each scroll the screen up one row. So screen row r holds page row r + 2, the
// footer is on row 23 followed by "^C", and rows 24 and 25 are blank. The two
// rows scrolled away are checked by TopTwoRowsOfEachPage.
std::vector<int> ThenInterrupt(std::vector<int> keys) {
  keys.push_back(kScriptInterrupt);
  return keys;
}

void ExpectCapturedPage(int page, uint8_t textAttr, uint8_t normalAttr, uint8_t highlightAttr) {
  SCOPED_TRACE("page " + std::to_string(page));
  const std::vector<std::string> text = PageText(page);
  const size_t rowCounts[] = {0, 22, 23, 21, 12};
  ASSERT_EQ(text.size(), rowCounts[page]);
  for (const std::string& row : text) ASSERT_LE(row.size(), 79u) << row;
  ASSERT_EQ(Footer(page).size(), 78u);

  for (int r = 1; r <= 22; ++r) {
    const size_t pageRow = static_cast<size_t>(r) + 2;
    EXPECT_EQ(MemoryRowText(r), Padded(pageRow <= text.size() ? text[pageRow - 1] : ""))
        << "page row " << pageRow;
    EXPECT_EQ(RowAttrs(r), std::string(kScreenColumns, static_cast<char>(textAttr)))
        << "page row " << pageRow;
  }
  EXPECT_EQ(MemoryRowText(23), Footer(page) + "^C");
  EXPECT_EQ(RowAttrs(23), std::string(78, static_cast<char>(highlightAttr)) +
                              std::string(2, static_cast<char>(normalAttr)));
  for (int r = 24; r <= 25; ++r) {
    EXPECT_EQ(MemoryRowText(r), Spaces(kScreenColumns)) << "row " << r;
    EXPECT_EQ(RowAttrs(r), std::string(kScreenColumns, static_cast<char>(normalAttr)));
  }
}

int RunWith(uint8_t startAttr, const std::vector<std::string>& args, std::vector<int> keys) {
  StartMemoryConsole(startAttr, std::move(keys));
  try {
    RunGlyphtag(args);
  } catch (const ProcessEnded& e) {
    return e.code;
  }
}

// RunGlyphtag always takes the shipped colour block, where NormalAttr is the
// start-up attribute and a redraw looks like the first showing. With colours
// as a patched block sets them, the first showing of page 1 is in the start-up
// attribute and every redraw in NormalAttr.
constexpr uint8_t kStartAttr = 0x07, kNormal = 0x1E, kHighlight = 0x71;

int ShowHelpWith(std::vector<int> keys) {
  StartMemoryConsole(kStartAttr, std::move(keys));
  Shared = RunValues();
  Shared.SavedAttr = kStartAttr;
  Shared.NormalAttr = kNormal;
  Shared.HighlightAttr = kHighlight;
  try {
    ShowHelp();
  } catch (const ProcessEnded& e) {
    return e.code;
  }
}

TEST(HelpPager, EachPageAsDrawn) {
  // Shipped colours on a bright white on blue screen: normal 0x1F, highlight 0x71.
  std::vector<int> keys;
  for (int page = 1; page <= 4; ++page) {
    EXPECT_EQ(RunWith(0x1F, {}, ThenInterrupt(keys)), 255);
    ExpectCapturedPage(page, 0x1F, 0x1F, 0x71);
    keys.insert(keys.end(), kPgDn.begin(), kPgDn.end());
  }
}

TEST(HelpPager, TopTwoRowsOfEachPage) {
  for (int page = 1; page <= 4; ++page) {
    const std::vector<std::string> rows = HelpPageRows(page);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], PageText(page)[0]) << "page " << page;
    EXPECT_EQ(rows[1], PageText(page)[1]) << "page " << page;
  }
}

// The screen holds page 1 and nothing else, and nothing goes to standard output.
TEST(HelpPager, StartsFromTheCommandLine) {
  const std::vector<std::vector<std::string>> commandLines = {{}, {"/?"}, {"?"}, {"?", "x.ttf"}};
  for (const std::vector<std::string>& args : commandLines) {
    std::string trace = "arguments:";
    for (const std::string& a : args) trace += " " + a;
    SCOPED_TRACE(trace);
    EXPECT_EQ(RunWith(0x1F, args, ThenInterrupt({})), 255);
    ExpectCapturedPage(1, 0x1F, 0x1F, 0x71);
    EXPECT_EQ(MemoryConsole().standardOutput, "");
  }
}

struct PagingCase {
  const char* what;
  std::vector<int> keys;
  int page;
  bool redrawn;
};

TEST(HelpPager, PagesWithPgDnAndPgUpOnly) {
  const std::vector<PagingCase> cases = {
      {"first showing", {}, 1, false},
      {"PgUp on page 1", kPgUp, 1, false},
      {"Q and I, the codes of PgDn and PgUp", {'Q', 'I'}, 1, false},
      {"Enter, space, a letter", {kKeyEnter, ' ', 'x'}, 1, false},
      {"Up and F3", {0, kScanUp, 0, kScanF3}, 1, false},
      {"PgDn", kPgDn, 2, true},
      {"PgDn twice", Keys({kPgDn, kPgDn}), 3, true},
      {"PgDn to the last page", Keys({kPgDn, kPgDn, kPgDn}), 4, true},
      {"PgDn on page 4", Keys({kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}), 4, true},
      {"PgDn then PgUp", Keys({kPgDn, kPgUp}), 1, true},
      {"PgUp from page 4", Keys({kPgDn, kPgDn, kPgDn, kPgUp}), 3, true},
      {"keys ignored on page 2", Keys({kPgDn, {'Q', 'I', kKeyEnter, 0, kScanDown}}), 2, true},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowHelpWith(ThenInterrupt(c.keys)), 255);
    ExpectCapturedPage(c.page, c.redrawn ? kNormal : kStartAttr, kNormal, kHighlight);
  }
}

TEST(HelpPager, LeavesOnEscOrEndOfInputWithAClearedScreen) {
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Esc on page 1", {kKeyEsc}},
      {"no keyboard", {}},
      {"ignored keys, then end of input", {'q', kKeyEnter, 0, kScanUp}},
      {"Esc on page 3", Keys({kPgDn, kPgDn, {kKeyEsc}})},
      {"Esc after paging back", Keys({kPgDn, kPgUp, {kKeyEsc}})},
  };
  for (const auto& [what, keys] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ShowHelpWith(keys), 1);
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(MemoryRowText(r), Spaces(kScreenColumns)) << "row " << r;
      EXPECT_EQ(RowAttrs(r), std::string(kScreenColumns, static_cast<char>(kNormal)));
    }
    EXPECT_EQ(MemoryConsole().col, 1);
    EXPECT_EQ(MemoryConsole().row, 1);
    EXPECT_EQ(TextAttr(), kNormal);  // the start-up attribute is not put back
  }
  EXPECT_EQ(RunWith(0x1F, {}, {kKeyEsc}), 1);
}

}  // namespace
