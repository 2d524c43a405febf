// The built program on a pseudo-terminal, its output read back through a
// terminal emulator: the name editor, the help pages and the reuse prompt as
// the user sees them, and the terminal handed back after every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "fontbuilder.h"
#include "renamed_font.h"
#include "terminal_run.h"
#include "test_support.h"

namespace {

constexpr int kValueColumn = 20;
constexpr size_t kFieldWidth = 58;

// --- The name editor ---

using Names = ExpectedNames;

// What the editor shows, rows 1 to 25.
struct EditorView {
  Names found;
  Names fields;
  int bar;  // row of the highlighted field
};

// Empty when the screen shows v (as much of it as the terminal has room for).
std::string EditorDifferences(const Screen& s, const EditorView& v) {
  std::string d;
  const std::vector<std::string> rows = ExpectedEditorRows(v.found, v.fields);
  if (Width(rows[0]) != 79) d += "title row is not 79 columns wide: " + rows[0] + "\n";
  const size_t columns = static_cast<size_t>(s.Columns());
  for (int row = 1; row <= s.Rows() && row <= 25; ++row) {
    const std::string want = Clip(rows[static_cast<size_t>(row) - 1], columns);
    const std::string got = s.Row(row);
    if (got != want) {
      d += "row " + std::to_string(row) + ":\n  want |" + want + "|\n  got  |" + got + "|\n";
    }
    const std::string colours = ColourRow(s, row);
    const std::string wantColours =
        Highlighted(s.Columns(), kValueColumn, row == v.bar ? kFieldWidth : 0);
    if (colours != wantColours) {
      d += "colours of row " + std::to_string(row) + ":\n  want " + wantColours + "\n  got  " +
           colours + "\n";
    }
  }
  const CellPos c = s.CursorPos();
  if (v.bar <= s.Rows() && (c.row != v.bar || c.col != kValueColumn)) {
    d += "cursor at row " + std::to_string(c.row) + ", column " + std::to_string(c.col) +
         ", not at the start of the highlighted field\n";
  }
  return d;
}

std::string OrchardFont(fontgen::Style style, const std::string& fullName = "",
                        const std::string& family = "Orchard") {
  fontgen::FontRecipe recipe;
  recipe.family = family;
  recipe.style = style;
  recipe.fullName = fullName;
  recipe.standardNames = true;
  return fontgen::BuildFont(recipe);
}

const Names kOrchardBold = {"Orchard", "Bold", "Orchard Bold"};

struct FieldCase {
  const char* name;
  fontgen::Style style;
  std::string fullName;  // as found in the font; empty: the standard one
  std::string keys;      // typed once the editor stands ready
  Names fields;          // the three fields afterwards
  int bar;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class EditorFields : public testing::TestWithParam<FieldCase> {};

TEST_P(EditorFields, ShowTheLayoutTheNamesAndTheBar) {
  const FieldCase& c = GetParam();
  TempDir dir;
  const std::string font = OrchardFont(c.style, c.fullName);
  dir.Write("in.ttf", font);
  const std::string styleName = fontgen::StyleName(c.style);
  const Names found = {"Orchard", styleName,
                       c.fullName.empty() ? fontgen::FullName("Orchard", styleName) : c.fullName};

  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    return EditorDifferences(s, {found, found, 16});
  }));
  if (!c.keys.empty()) {
    run.Send(c.keys);
    ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
      return EditorDifferences(s, {found, c.fields, c.bar});
    }));
  }
  EXPECT_EQ(run.View().RowsScrolledOff(), 0);
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorFields,
                         testing::Values(FieldCase{"AtStart", fontgen::Style::Bold, "", "",
                                                   kOrchardBold, 16},
                                         FieldCase{"TypedFamilyRenamesTheFullName",
                                                   fontgen::Style::Bold,
                                                   "",
                                                   "Quince" + kEnter,
                                                   {"Quince", "Bold", "Quince Bold"},
                                                   18},
                                         FieldCase{"EnterOnItalicStyle",
                                                   fontgen::Style::Italic,
                                                   "Orchard Display",
                                                   kDown + kEnter,
                                                   {"Orchard", "Italic", "Orchard Italic"},
                                                   20},
                                         FieldCase{"EnterOnRegularStyle",
                                                   fontgen::Style::Regular,
                                                   "Orchard Display",
                                                   kDown + kEnter,
                                                   {"Orchard", "Regular", "Orchard"},
                                                   20},
                                         FieldCase{"UpFromFamilyWrapsToFullName",
                                                   fontgen::Style::Bold, "", kUp, kOrchardBold, 20},
                                         FieldCase{"TypedFullNameIsKept",
                                                   fontgen::Style::Bold,
                                                   "",
                                                   kUp + "Orchard Heavy" + kEnter,
                                                   {"Orchard", "Bold", "Orchard Heavy"},
                                                   16}),
                         CaseName());

// out is in with the Microsoft US English names 1, 2 and 4 replaced.
std::string RenameProblem(const std::string& in, const std::string& out, const Names& names) {
  return RenamedFontProblem(in, out, MicrosoftNames(in, names.family, names.style, names.full));
}

TEST(Editor, F10WritesTheNamesTypedInTheFields) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  const auto shows = [&](const Names& fields, int bar) {
    return run.WaitForScreen([&, fields, bar](const Screen& s) {
      return EditorDifferences(s, {kOrchardBold, fields, bar});
    });
  };
  ASSERT_TRUE(shows(kOrchardBold, 16));
  run.Send("Quince" + kEnter);
  ASSERT_TRUE(shows({"Quince", "Bold", "Quince Bold"}, 18));
  run.Send("Heavy" + kEnter);
  ASSERT_TRUE(shows({"Quince", "Heavy", "Quince Heavy"}, 20));
  run.Send("Quince Black" + kEnter);
  ASSERT_TRUE(shows({"Quince", "Heavy", "Quince Black"}, 16));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(ClearedDifferences(run.View()), "") << run.View().Dump();
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_TRUE(ReadFileBytes(dir.File("in.ttf")) == font) << "the input is left alone";
  EXPECT_EQ(RenameProblem(font, ReadFileBytes(dir.File("out.ttf")), {"Quince", "Heavy", "Quince Black"}),
            "");
  ExpectTerminalHandedBack(run);
}

TEST(Editor, F3AfterReuseLeavesTheReadOnlyOutputAsItWas) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  const std::string earlier = "an earlier output";
  dir.Write("out.ttf", earlier);
  ASSERT_EQ(chmod(dir.File("out.ttf").c_str(), 0444), 0);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) -> std::string {
    return s.Row(5) == "OUT.TTF already exists.  Do you want to reuse it? (y/n)" ? ""
                                                                                 : "no prompt\n";
  }));
  run.Send("y");
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    return EditorDifferences(s, {kOrchardBold, kOrchardBold, 16});
  }));
  run.Send("Quince" + kEnter);
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    return EditorDifferences(s,
                             {kOrchardBold, {"Quince", "Bold", "Quince Bold"}, 18});
  }));
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_EQ(ReadFileBytes(dir.File("out.ttf")), earlier);
  EXPECT_EQ(PermissionBits(dir.File("out.ttf")), 0444u);
  ExpectTerminalHandedBack(run);
}

// A terminal smaller than the screen shows its top left corner: nothing runs
// over its edges (a name that is too long included), nothing scrolls. Fields
// below its last row are drawn nowhere.
TEST(Editor, SmallTerminalShowsTheTopLeftOfTheLayout) {
  TempDir dir;
  const std::string family = "Orchardine Grotesque Extended Condensed Text";
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold, "", family));
  const Names found = {family, "Bold", family + " Bold"};
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), TerminalSize{17, 60});
  const auto shows = [&](int bar) {
    return run.WaitForScreen([&, bar](const Screen& s) {
      return EditorDifferences(s, {found, found, bar});
    });
  };
  ASSERT_TRUE(shows(16));
  run.Send(kDown);
  ASSERT_TRUE(shows(18));
  run.Send(kDown + kDown);  // the bar passes the full-name field, out of sight
  ASSERT_TRUE(shows(16));
  EXPECT_EQ(run.View().RowsScrolledOff(), 0) << "the terminal scrolled";
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(ClearedDifferences(run.View()), "") << run.View().Dump();
  EXPECT_EQ(run.View().RowsScrolledOff(), 0) << "the terminal scrolled";
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
  ExpectTerminalHandedBack(run);
}

// --- Every way out of the full-screen parts ---

enum class Left { Cleared, CaretAtCursor, AsItWas };

struct WayOut {
  const char* name;
  bool help;         // the help pager, else the editor
  std::string keys;  // sent once the screen stands ready
  int signal;        // sent instead of keys when not 0
  ExitStatus status;
  Left screen;
  bool written;  // out.ttf exists afterwards
};
void PrintTo(const WayOut& c, std::ostream* os) { *os << c.name; }

std::string PageDifferences(const Screen& s, int page);

class WaysOut : public testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, HandTheTerminalBack) {
  const WayOut& c = GetParam();
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  TerminalRun run(
      c.help ? std::vector<std::string>{} : std::vector<std::string>{"in.ttf", "out.ttf"},
      dir.Path());
  if (c.help) {
    ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 1); }));
  } else {
    ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
      return EditorDifferences(s, {kOrchardBold, kOrchardBold, 16});
    }));
  }
  ASSERT_TRUE(run.Session().WaitForRawKeyboard());
  if (c.signal != 0) {
    run.Session().Signal(c.signal);
  } else {
    run.Send(c.keys);
  }
  const ExitStatus status = run.Finish();
  EXPECT_EQ(status, c.status) << Describe(status);
  const Screen& s = run.View();
  switch (c.screen) {
    case Left::Cleared:
      EXPECT_EQ(ClearedDifferences(s), "") << s.Dump();
      break;
    case Left::CaretAtCursor:
      // Where the cursor stood, then a fresh line.
      EXPECT_EQ(s.Cell(16, kValueColumn) + s.Cell(16, kValueColumn + 1), "^C") << s.Dump();
      EXPECT_EQ(s.CursorPos().row, 17);
      EXPECT_EQ(s.CursorPos().col, 1);
      break;
    case Left::AsItWas:
      break;
  }
  const std::vector<std::string> files = c.written ? std::vector<std::string>{"in.ttf", "out.ttf"}
                                                   : std::vector<std::string>{"in.ttf"};
  EXPECT_EQ(DirectoryEntries(dir.Path()), files);
  ExpectTerminalHandedBack(run);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WaysOut,
    testing::Values(
        WayOut{"EditorF10", false, kF10, 0, Exited(0), Left::Cleared, true},
        WayOut{"EditorF3", false, kF3, 0, Exited(0), Left::Cleared, false},
        WayOut{"EditorCtrlC", false, kCtrlC, 0, Exited(255), Left::CaretAtCursor, false},
        WayOut{"EditorTerminated", false, "", SIGTERM, Killed(SIGTERM), Left::AsItWas, false},
        WayOut{"HelpEsc", true, kEsc, 0, Exited(1), Left::Cleared, false}),
    CaseName());

// --- The help pager ---

const std::string kBoxRule = Repeat("═", 77);

// Empty when the screen shows the page: its text in the terminal's own
// colours, the footer highlighted on the bottom row.
std::string PageDifferences(const Screen& s, int page) {
  std::string d;
  std::vector<std::string> rows = ExpectedHelpRows(page);
  rows.resize(24);
  for (int row = 1; row <= 24; ++row) {
    const std::string got = s.Row(row);
    const std::string& want = rows[static_cast<size_t>(row) - 1];
    if (got != want || Width(got) > 79) {
      d += "page " + std::to_string(page) + " row " + std::to_string(row) + ":\n  want |" + want +
           "|\n  got  |" + got + "|\n";
    }
    if (ColourRow(s, row) != Highlighted(s.Columns(), 1, 0)) {
      d += "row " + std::to_string(row) + " not in the terminal's colours\n";
    }
  }
  if (s.Row(25) != ExpectedHelpFooter(page)) d += "footer: |" + s.Row(25) + "|\n";
  if (ColourRow(s, 25) != Highlighted(s.Columns(), 1, 78)) {
    d += "footer colours: " + ColourRow(s, 25) + "\n";
  }
  return d;
}

TEST(Help, PagesWithPgDnAndPgUpAndIgnoresOtherKeys) {
  TempDir dir;
  TerminalRun run({}, dir.Path());
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 1); }));
  // Each step ends on a page that a wrongly taken key would never pass through.
  struct Step {
    std::string keys;
    int page;
  };
  const Step steps[] = {
      {kPgUp + kPgDn, 2},               // PgUp on page 1 changes nothing
      {"I" + kUp + kEnter + kPgDn, 3},  // I has PgUp's code: taken as PgUp, this ends on 2
      {kPgDn, 4},
      {kPgDn + kPgUp, 3},         // PgDn on page 4 changes nothing
      {"Q" + kEnter + kPgUp, 2},  // Q has PgDn's code: taken as PgDn, this ends on 3
  };
  for (const Step& step : steps) {
    run.Send(step.keys);
    ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) { return PageDifferences(s, step.page); }))
        << "after " << Visible(step.keys);
  }
  run.Send(kEsc);
  EXPECT_EQ(run.Finish(), Exited(1));
  EXPECT_EQ(ClearedDifferences(run.View()), "") << run.View().Dump();
  ExpectTerminalHandedBack(run);
}

// --- The reuse prompt ---

struct AnswerCase {
  const char* name;
  std::string keys;
  std::string echo;
  int code;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ReuseAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(ReuseAnswer, IsEchoedAfterThePromptBelowTheBanner) {
  const AnswerCase& c = GetParam();
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  const std::string earlier = "an earlier output";
  dir.Write("out.ttf", earlier);
  const std::string prompt = "OUT.TTF already exists.  Do you want to reuse it? (y/n) ";
  TerminalRun run({"in.ttf", "out.ttf", "Quince"}, dir.Path());
  const auto banner = [](const Screen& s) {
    std::string d;
    if (s.Row(1) != "╔" + kBoxRule + "╗") d += "row 1: " + s.Row(1) + "\n";
    if (s.Row(2).find("GLYPHTAG 2.0") == std::string::npos) d += "row 2: " + s.Row(2) + "\n";
    if (s.Row(4) != "╚" + kBoxRule + "╝") d += "row 4: " + s.Row(4) + "\n";
    return d;
  };
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    std::string d = banner(s);
    if (s.Row(5) + " " != prompt) d += "row 5: " + s.Row(5) + "\n";
    if (s.CursorPos().row != 5 || s.CursorPos().col != static_cast<int>(prompt.size()) + 1) {
      d += "the cursor is not after the prompt\n";
    }
    return d;
  }));
  run.Send(c.keys);
  EXPECT_EQ(run.Finish(), Exited(c.code));
  const Screen& s = run.View();
  EXPECT_EQ(banner(s), "");
  EXPECT_EQ(s.Row(5), prompt + c.echo) << "only the answer is echoed";
  // After the write, the note on the Macintosh, ID 3 and ID 6 records.
  const std::string note =
      c.code == 0 ? "6 name records not changed still hold the old family; /a renames them too." : "";
  EXPECT_EQ(s.Row(6), note) << s.Dump();
  EXPECT_EQ(s.Row(7), "") << s.Dump();
  EXPECT_EQ(s.CursorPos().row, c.code == 0 ? 7 : 6);
  EXPECT_EQ(s.CursorPos().col, 1);
  const std::string out = ReadFileBytes(dir.File("out.ttf"));
  if (c.code == 0) {
    EXPECT_EQ(RenameProblem(font, out, {"Quince", "Bold", "Quince Bold"}), "");
  } else {
    EXPECT_EQ(out, earlier);
  }
  ExpectTerminalHandedBack(run);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReuseAnswer,
    testing::Values(AnswerCase{"Yes", "y", "y", 0},
                    AnswerCase{"CapitalYesAfterOtherKeys", "a" + kEnter + kUp + "7Y", "Y", 0},
                    AnswerCase{"NoAfterOtherKeys", "q " + kDown + kF10 + "n", "n", 1}),
    CaseName());

}  // namespace
