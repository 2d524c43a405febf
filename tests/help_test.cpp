// The help pager on the in-memory screen: its four pages, paging and leaving.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "screens/help.h"
#include "expected_screens.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/memory_screen.h"
#include "run/driver.h"
#include "state/values.h"
#include "test_support.h"

namespace {

std::string Spaces(size_t n) { return std::string(n, ' '); }

// A row of the memory screen as the terminal would show it.
std::string ShownRow(int row) { return TrimmedRow(Cp437ToUtf8(MemoryRowText(row))); }

std::string RowAttrs(int row) {
  std::string attrs;
  for (const MemoryCell& c : MemoryConsole().cells[row - 1]) attrs += static_cast<char>(c.attr);
  return attrs;
}

// A page is captured by ending the run with the interrupt while it is shown:
// Esc would clear the screen. The interrupt writes "^C" and a line end just past
// the footer (column 79 of row 25); the wrap after column 80 and the line feed
// each scroll the screen up one row. So screen row r holds page row r + 2, the
// footer is on row 23 followed by "^C", and rows 24 and 25 are blank, all in
// the start-up attribute: the interrupt's echo belongs to the shell's screen.
// The two rows scrolled away are checked by TopTwoRowsOfEachPage.
std::vector<int> ThenInterrupt(std::vector<int> keys) {
  keys.push_back(kScriptInterrupt);
  return keys;
}

void ExpectCapturedPage(int page, uint8_t textAttr, uint8_t startAttr, uint8_t highlightAttr) {
  SCOPED_TRACE("page " + std::to_string(page));
  const std::vector<std::string> text = ExpectedHelpRows(page);
  const size_t rowCounts[] = {0, 22, 23, 21, 12};
  ASSERT_EQ(text.size(), rowCounts[page]);
  ASSERT_EQ(ExpectedHelpFooter(page).size(), 78u);

  for (int r = 1; r <= 22; ++r) {
    const size_t pageRow = static_cast<size_t>(r) + 2;
    EXPECT_EQ(ShownRow(r), pageRow <= text.size() ? text[pageRow - 1] : "")
        << "page row " << pageRow;
    EXPECT_LE(MemoryRowText(r).find_last_not_of(' ') + 1, 79u) << "page row " << pageRow;
    EXPECT_EQ(RowAttrs(r), std::string(kScreenColumns, static_cast<char>(textAttr)))
        << "page row " << pageRow;
  }
  EXPECT_EQ(ShownRow(23), ExpectedHelpFooter(page) + "^C");
  EXPECT_EQ(RowAttrs(23), std::string(78, static_cast<char>(highlightAttr)) +
                              std::string(2, static_cast<char>(startAttr)));
  for (int r = 24; r <= 25; ++r) {
    EXPECT_EQ(MemoryRowText(r), Spaces(kScreenColumns)) << "row " << r;
    EXPECT_EQ(RowAttrs(r), std::string(kScreenColumns, static_cast<char>(startAttr)));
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
    keys.insert(keys.end(), kPgDn.codes.begin(), kPgDn.codes.end());
  }
}

TEST(HelpPager, TopTwoRowsOfEachPage) {
  for (int page = 1; page <= 4; ++page) {
    const std::vector<std::string> rows = HelpPageRows(page);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(Cp437ToUtf8(rows[0]), ExpectedHelpRows(page)[0]) << "page " << page;
    EXPECT_EQ(Cp437ToUtf8(rows[1]), ExpectedHelpRows(page)[1]) << "page " << page;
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
      {"Enter, space, a letter", JoinKeys({kEnter, TypedKeys(" x")}), 1, false},
      {"Up and F3", JoinKeys({kUp, kF3}), 1, false},
      {"PgDn", kPgDn, 2, true},
      {"PgDn twice", JoinKeys({kPgDn, kPgDn}), 3, true},
      {"PgDn to the last page", JoinKeys({kPgDn, kPgDn, kPgDn}), 4, true},
      {"PgDn on page 4", JoinKeys({kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}), 4, true},
      {"PgDn then PgUp", JoinKeys({kPgDn, kPgUp}), 1, true},
      {"PgUp from page 4", JoinKeys({kPgDn, kPgDn, kPgDn, kPgUp}), 3, true},
      {"keys ignored on page 2", JoinKeys({kPgDn, TypedKeys("QI"), kEnter, kDown}), 2, true},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowHelpWith(ThenInterrupt(c.keys)), 255);
    ExpectCapturedPage(c.page, c.redrawn ? kNormal : kStartAttr, kStartAttr, kHighlight);
  }
}

// Every key of the pager's table does its row's action, so a key added there
// works without another edit: pressed on page 2, it shows page 3 or page 1,
// draws page 2 again, or ends the run.
TEST(HelpPager, EveryKeyOfItsTableActs) {
  for (const KeyRow<PagerAction>& row : PagerKeys()) {
    for (const int code : {row.first, row.last}) {
      SCOPED_TRACE(std::string(row.name != nullptr ? row.name : "a signal") + ", code " +
                   std::to_string(code));
      const KeyScript keys = JoinKeys({kPgDn, row.extended ? KeyScript{0, code} : KeyScript{code}});
      if (row.action == PagerAction::Leave) {
        EXPECT_EQ(ShowHelpWith(keys), 1);
        continue;
      }
      EXPECT_EQ(ShowHelpWith(ThenInterrupt(keys)), 255);
      const int page = row.action == PagerAction::NextPage       ? 3
                       : row.action == PagerAction::PreviousPage ? 1
                                                                 : 2;
      ExpectCapturedPage(page, kNormal, kStartAttr, kHighlight);
    }
  }
}

TEST(HelpPager, LeavesOnEscOrEndOfInputWithAClearedScreen) {
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Esc on page 1", kEsc},
      {"no keyboard", {}},
      {"ignored keys, then end of input", JoinKeys({TypedKeys("q"), kEnter, kUp})},
      {"Esc on page 3", JoinKeys({kPgDn, kPgDn, kEsc})},
      {"Esc after paging back", JoinKeys({kPgDn, kPgUp, kEsc})},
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
  EXPECT_EQ(RunWith(0x1F, {}, kEsc), 1);
}

}  // namespace
