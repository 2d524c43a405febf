// The built program on a pseudo-terminal, its output read back through a
// terminal emulator: the name editor, the help pages and the reuse prompt as
// the user sees them, on 25 and 24 rows and in windows that change size, and
// the terminal and the shell's screen handed back after every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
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
constexpr TerminalSize k24Rows = {24, 80};
constexpr TerminalSize k23Rows = {23, 80};  // tmux's status line in 24 rows

// --- What the screens show ---

using Names = ExpectedNames;

// What the editor shows.
struct EditorView {
  Names found;
  Names fields;
  int bar;                       // layout row of the highlighted field (16, 18, 20)
  int cursorCol = kValueColumn;  // after the text typed into it so far
};

// The terminal row of a layout row: a terminal of 24 rows goes without row
// 14, one of 23 without row 22 too.
int ShownRow(const Screen& s, int row) {
  return row - (s.Rows() < 25 && row > 14 ? 1 : 0) - (s.Rows() < 24 && row > 22 ? 1 : 0);
}

// Empty when the screen shows v, in 25 or 24 rows.
std::string EditorDifferences(const Screen& s, const EditorView& v) {
  std::string d;
  std::vector<std::string> rows = ExpectedEditorRows(v.found, v.fields);
  if (Width(rows[0]) != 79) d += "title row is not 79 columns wide: " + rows[0] + "\n";
  if (s.Rows() < 24) rows.erase(rows.begin() + 21);
  if (s.Rows() < 25) rows.erase(rows.begin() + 13);
  const int bar = ShownRow(s, v.bar);
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string want =
        row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row) - 1] : "";
    const std::string got = s.Row(row);
    if (got != want) {
      d += "row " + std::to_string(row) + ":\n  want |" + want + "|\n  got  |" + got + "|\n";
    }
    const std::string colours = ColourRow(s, row);
    const std::string wantColours =
        Highlighted(s.Columns(), kValueColumn, row == bar ? kFieldWidth : 0);
    if (colours != wantColours) {
      d += "colours of row " + std::to_string(row) + ":\n  want " + wantColours + "\n  got  " +
           colours + "\n";
    }
  }
  const CellPos c = s.CursorPos();
  if (c.row != bar || c.col != v.cursorCol) {
    d += "cursor at row " + std::to_string(c.row) + ", column " + std::to_string(c.col) +
         ", not at column " + std::to_string(v.cursorCol) + " of the highlighted field\n";
  }
  if (s.HasAltScreen() && !s.AltScreen()) d += "not on the alternate screen\n";
  return d;
}

// Words in lines of at most `width` characters, a longer word cut in pieces.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines(1);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    for (size_t at = 0; at < word.size(); at += width) {
      const std::string piece = word.substr(at, width);
      std::string& line = lines.back();
      if (line.empty()) {
        line = piece;
      } else if (line.size() + 1 + piece.size() <= width) {
        line += " " + piece;
      } else {
        lines.push_back(piece);
      }
    }
  }
  return lines;
}

// Empty when the screen shows the notice of a window too small, in the
// terminal's own colours: `leave`, the way out, first, every sentence
// wrapped to the window's width, a size ("80 x 23") never broken.
std::string NoticeDifferences(const Screen& s, const std::string& leave) {
  std::vector<std::string> lines;
  for (const std::string& sentence :
       {leave,
        "GLYPHTAG needs a window of 80_x_23; this one is " + std::to_string(s.Columns()) +
            "_x_" + std::to_string(s.Rows()) + ".",
        std::string("Make it larger to go on.")}) {
    for (std::string line : Wrapped(sentence, static_cast<size_t>(s.Columns()))) {
      std::replace(line.begin(), line.end(), '_', ' ');
      lines.push_back(line);
    }
  }
  lines.resize(std::max(lines.size(), static_cast<size_t>(s.Rows())));
  std::string d;
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string& want = lines[static_cast<size_t>(row) - 1];
    if (s.Row(row) != want) {
      d += "row " + std::to_string(row) + ":\n  want |" + want + "|\n  got  |" + s.Row(row) + "|\n";
    }
    if (ColourRow(s, row) != Highlighted(s.Columns(), 1, 0)) {
      d += "row " + std::to_string(row) + " not in the terminal's colours\n";
    }
  }
  if (!s.AltScreen()) d += "not on the alternate screen\n";
  return d;
}
const std::string kEditorLeave = "Press F3 to leave without writing.";
const std::string kPagerLeave = "Press Esc to leave.";

testing::AssertionResult ShowsNotice(TerminalRun& run, const std::string& leave) {
  return run.WaitForScreen([&leave](const Screen& s) { return NoticeDifferences(s, leave); });
}

// Keys sent while the notice shows, then Ctrl-L: once the notice is drawn
// again, the keys before it were read (and passed over).
testing::AssertionResult SendToTheNotice(TerminalRun& run, const std::string& keys) {
  const size_t mark = run.Session().Output().size();
  run.Send(keys + kCtrlL);
  if (run.Session().WaitFor("GLYPHTAG needs a window", mark)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the notice was not drawn again";
}

// Empty when the screen shows the page: its text in the terminal's own
// colours, the footer highlighted on the bottom row (25, or the last of a
// smaller window); page 2 goes without its first empty line on 23 rows.
std::string PageDifferences(const Screen& s, int page) {
  std::string d;
  const int footer = s.Rows() < 25 ? s.Rows() : 25;
  std::vector<std::string> rows = ExpectedHelpRows(page);
  if (static_cast<int>(rows.size()) >= footer) {
    rows.erase(std::find(rows.begin(), rows.end(), std::string()));
  }
  rows.resize(static_cast<size_t>(s.Rows()));
  rows[static_cast<size_t>(footer) - 1] = ExpectedHelpFooter(page);
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string got = s.Row(row);
    const std::string& want = rows[static_cast<size_t>(row) - 1];
    if (got != want || Width(got) > 79) {
      d += "page " + std::to_string(page) + " row " + std::to_string(row) + ":\n  want |" + want +
           "|\n  got  |" + got + "|\n";
    }
    if (ColourRow(s, row) != Highlighted(s.Columns(), 1, row == footer ? 78 : 0)) {
      d += "colours of row " + std::to_string(row) + ": " + ColourRow(s, row) + "\n";
    }
  }
  if (!s.AltScreen()) d += "not on the alternate screen\n";
  return d;
}

std::vector<std::string> BannerRows() {
  std::vector<std::string> rows = ExpectedHelpRows(1);
  rows.resize(4);
  return rows;
}

// Empty when the shell's screen is back: the alternate screen left, `rows`
// from the top in the terminal's own colours, nothing below them, the cursor
// at the start of the row after them.
std::string ShellScreenDifferences(const Screen& s, const std::vector<std::string>& rows) {
  std::string d;
  if (s.AltScreen()) d += "still on the alternate screen\n";
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string want =
        row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row) - 1] : "";
    if (s.Row(row) != want) {
      d += "row " + std::to_string(row) + ":\n  want |" + want + "|\n  got  |" + s.Row(row) + "|\n";
    }
    if (ColourRow(s, row) != Highlighted(s.Columns(), 1, 0)) {
      d += "row " + std::to_string(row) + " not in the terminal's colours\n";
    }
  }
  const CellPos c = s.CursorPos();
  if (c.row != static_cast<int>(rows.size()) + 1 || c.col != 1) {
    d += "cursor at row " + std::to_string(c.row) + ", column " + std::to_string(c.col) + "\n";
  }
  return d;
}

// The shell's screen of ShellSetup() and the banner the run wrote on it.
std::vector<std::string> ShellWithBanner(const std::vector<std::string>& after = {}) {
  std::vector<std::string> rows = {kShellLine};
  for (const std::string& r : BannerRows()) rows.push_back(r);
  rows.insert(rows.end(), after.begin(), after.end());
  return rows;
}

// The characters of cells first to last of a row, trailing blanks left out.
std::string Cells(const Screen& s, int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; ++col) text += s.Cell(row, col);
  return TrimmedRow(text);
}

std::string OrchardFont(fontgen::Style style, const std::string& fullName = "",
                        const std::string& family = "Orchard") {
  return fontgen::StandardFont(family, style, fontgen::NamePlace::Last, fullName);
}

const Names kOrchardBold = {"Orchard", "Bold", "Orchard Bold"};
const Names kQuinceBold = {"Quince", "Bold", "Quince Bold"};
// The line after a rename of OrchardFont(): its Macintosh family stays.
const std::string kOrchardListed =
    "Desktops still list \"Orchard\" (Macintosh name ID 1); /a renames it.";

// Waits for the editor to show v.
testing::AssertionResult ShowsEditor(TerminalRun& run, const EditorView& v) {
  return run.WaitForScreen([&v](const Screen& s) { return EditorDifferences(s, v); });
}

// out is in with the Microsoft US English names 1, 2 and 4 replaced.
std::string RenameProblem(const std::string& in, const std::string& out, const Names& names) {
  return RenamedFontProblem(in, out, MicrosoftNames(in, names.family, names.style, names.full));
}

// A shell command that runs glyphtag with these words.
std::string Glyphtag(const std::string& words) { return std::string(GLYPHTAG_BINARY) + " " + words; }

TerminalSetup BashSetup(TerminalSize size = {}) {
  TerminalSetup setup;
  setup.size = size;
  setup.binary = "/bin/bash";
  return setup;
}

// --- The name editor ---

struct FieldCase {
  std::string name;
  fontgen::Style style;
  std::string fullName;  // as found in the font; empty: the standard one
  std::string keys;      // typed once the editor stands ready
  Names fields;          // the three fields afterwards
  int bar;
  TerminalSize size;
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

  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), c.size);
  ASSERT_TRUE(ShowsEditor(run, {found, found, 16}));
  if (!c.keys.empty()) {
    run.Send(c.keys);
    ASSERT_TRUE(ShowsEditor(run, {found, c.fields, c.bar}));
  }
  EXPECT_EQ(run.View().RowsScrolledOff(), 0);
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
}

// Every case on the 80 x 25 screen and on terminals of 24 and 23 rows.
std::vector<FieldCase> OnEverySize(const std::vector<FieldCase>& cases) {
  std::vector<FieldCase> all = cases;
  for (const auto& [suffix, size] : {std::pair{"On24Rows", k24Rows}, {"On23Rows", k23Rows}}) {
    for (FieldCase c : cases) {
      c.name += suffix;
      c.size = size;
      all.push_back(c);
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorFields,
    testing::ValuesIn(OnEverySize({
        {"AtStart", fontgen::Style::Bold, "", "", kOrchardBold, 16, {}},
        {"TypedFamilyRenamesTheFullName", fontgen::Style::Bold, "", "Quince" + kEnter,
         {"Quince", "Bold", "Quince Bold"}, 18, {}},
        {"EnterOnItalicStyle", fontgen::Style::Italic, "Orchard Display", kDown + kEnter,
         {"Orchard", "Italic", "Orchard Italic"}, 20, {}},
        {"EnterOnRegularStyle", fontgen::Style::Regular, "Orchard Display", kDown + kEnter,
         {"Orchard", "Regular", "Orchard"}, 20, {}},
        {"UpFromFamilyWrapsToFullName", fontgen::Style::Bold, "", kUp, kOrchardBold, 20, {}},
        {"TypedFullNameIsKept", fontgen::Style::Bold, "", kUp + "Orchard Heavy" + kEnter,
         {"Orchard", "Bold", "Orchard Heavy"}, 16, {}},
    })),
    CaseName());

TEST(Editor, F10WritesTheNamesTypedInTheFields) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("Quince" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Quince", "Bold", "Quince Bold"}, 18}));
  run.Send("Heavy" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Quince", "Heavy", "Quince Heavy"}, 20}));
  run.Send("Quince Black" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Quince", "Heavy", "Quince Black"}, 16}));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  // The keypad is put in numeric mode with the screen: in application mode
  // its 8 would send ESC O x, which is F10 to VT100 terminals.
  const std::string& out = run.Session().Output();
  const size_t taken = out.find("\x1b[?1049h");
  ASSERT_NE(taken, std::string::npos);
  EXPECT_LT(out.find("\x1b>", taken), out.find("\x1b[H", taken)) << "numeric keypad before the frame";
  // On the shell's screen, the line the command line's rename writes too.
  std::vector<std::string> shell = BannerRows();
  shell.push_back(kOrchardListed);
  EXPECT_EQ(ShellScreenDifferences(run.View(), shell), "") << run.View().Dump();
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_TRUE(ReadFileBytes(dir.File("in.ttf")) == font) << "the input is left alone";
  EXPECT_EQ(RenameProblem(font, ReadFileBytes(dir.File("out.ttf")), {"Quince", "Heavy", "Quince Black"}),
            "");
  ExpectTerminalHandedBack(run);
}

// Esc clears a line and Enter confirms it empty: F10 then rings the bell,
// brings the highlight back to that field and writes nothing; once the
// field has a name, F10 writes it.
TEST(Editor, F10WithAnEmptyFieldRingsAndWritesNothing) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("x");
  run.Send(kEsc);  // clears the line
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"", "Bold", "Orchard Bold"}, 16}));
  run.Send(kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"", "Bold", " Bold"}, 18}));
  const size_t before = run.Session().Output().size();
  run.Send(kF10);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"", "Bold", " Bold"}, 16}));
  EXPECT_NE(run.Session().Output().find('\a', before), std::string::npos) << "no bell";
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
  run.Send("Zed" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Zed", "Bold", "Zed Bold"}, 18}));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(RenameProblem(font, ReadFileBytes(dir.File("out.ttf")), {"Zed", "Bold", "Zed Bold"}),
            "");
  ExpectTerminalHandedBack(run);
}

// With -n, F10 writes nothing: the records that would change come after
// the terminal is given back, below the lines the write would give, and the
// existing output was not asked about.
TEST(Editor, ADryRunListsWhatF10WouldWrite) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.Write("out.ttf", "an earlier output");
  TerminalRun run({"-n", "in.ttf", "out.ttf"}, dir.Path(), ShellSetup());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("Zed" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Zed", "Bold", "Zed Bold"}, 18}));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  // The list ends in LF alone, as a Unix tool's lines do; this terminal
  // shows the bytes as written (no LF to CR LF).
  const std::string listed = kOrchardListed + "\r\n"
      "name ID 1, platform 3, encoding 1, language 0x0409: \"Orchard\" -> \"Zed\"\n"
      "name ID 4, platform 3, encoding 1, language 0x0409: \"Orchard Bold\" -> \"Zed Bold\"\n";
  const std::string& output = run.Session().Output();
  EXPECT_TRUE(output.size() > listed.size() &&
              output.compare(output.size() - listed.size(), listed.size(), listed) == 0)
      << Visible(output.substr(output.size() - std::min<size_t>(output.size(), 300)));
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_EQ(ReadFileBytes(dir.File("out.ttf")), "an earlier output");
  ExpectTerminalHandedBack(run);
}

// A family longer than Windows shows and a style the style bits don't say,
// typed in the editor: a line each after the write, below the desktops' one.
TEST(Editor, TypedNamesOtherSystemsReadOtherwiseGetALineEach) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Regular));
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), ShellSetup());
  const Names regular = {"Orchard", "Regular", "Orchard"};
  ASSERT_TRUE(ShowsEditor(run, {regular, regular, 16}));
  const std::string family = "Abcdefghij Klmnopqrst Uvwxyzabcd";  // 32 characters
  run.Send(family + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {regular, {family, "Regular", family}, 18}));
  run.Send("Bold" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {regular, {family, "Bold", family + " Bold"}, 20}));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(ShellScreenDifferences(
                run.View(),
                ShellWithBanner(
                    {kOrchardListed,
                     "Windows shows at most 31 characters of a family name; this one has 32.",
                     "Applications that read the style bits still take this font as Regular."})),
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
    return s.Row(kRowBelowBanner) == "OUT.TTF already exists.  Do you want to reuse it? (y/n)" ? ""
                                                                                 : "no prompt\n";
  }));
  run.Send("y");
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("Quince" + kEnter);
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    return EditorDifferences(s,
                             {kOrchardBold, kQuinceBold, 18});
  }));
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_EQ(ReadFileBytes(dir.File("out.ttf")), earlier);
  EXPECT_EQ(PermissionBits(dir.File("out.ttf")), 0444u);
  ExpectTerminalHandedBack(run);
}

// Shrunk below 80 x 24 in the middle of a typed line, the editor gives way to
// the notice; grown again, it is whole, the line with it, and typing goes on.
TEST(Editor, ResizedSmallerAndBackRedrawsEverythingAlsoMidLine) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("Quin");
  const Names typing = {"Quin", "Bold", "Orchard Bold"};
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, typing, 16, kValueColumn + 4}));
  run.Resize({20, 80});
  ASSERT_TRUE(ShowsNotice(run, kEditorLeave));
  run.Resize({25, 80});
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, typing, 16, kValueColumn + 4}));
  run.Send("ce" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kQuinceBold, 18}));
  run.Resize(k24Rows);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kQuinceBold, 18}));
  run.Resize({30, 100});  // larger than the layout: the rest stays empty
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kQuinceBold, 18}));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(RenameProblem(font, ReadFileBytes(dir.File("out.ttf")), kQuinceBold), "");
  ExpectTerminalHandedBack(run);
}

// Started in a small window: the notice, with every key but F3 passed over,
// and the editor on 24 rows as soon as the window has them.
TEST(Editor, StartedSmallShowsTheNoticeUntilTheWindowGrows) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), TerminalSize{17, 60});
  ASSERT_TRUE(ShowsNotice(run, kEditorLeave));
  ASSERT_TRUE(SendToTheNotice(run, "Typed" + kEnter + kDown + kF10));
  run.Resize({10, 40});
  ASSERT_TRUE(ShowsNotice(run, kEditorLeave));
  run.Resize(k24Rows);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("Quince" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kQuinceBold, 18}));
  EXPECT_EQ(run.View().RowsScrolledOff(), 0);
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(RenameProblem(font, ReadFileBytes(dir.File("out.ttf")), kQuinceBold), "");
  ExpectTerminalHandedBack(run);
}

// Even a window of 20 x 5 shows the way out, on its first rows.
TEST(Editor, F3LeavesFromTheNotice) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), ShellSetup({10, 40}));
  ASSERT_TRUE(ShowsNotice(run, kEditorLeave));
  run.Resize({5, 20});
  ASSERT_TRUE(ShowsNotice(run, kEditorLeave));
  const std::vector<std::string> rows = {"Press F3 to leave", "without writing.",
                                         "GLYPHTAG needs a", "window of 80 x 23;",
                                         "this one is 20 x 5."};
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(run.View().Row(row), rows[static_cast<size_t>(row) - 1]) << "row " << row;
  }
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
  EXPECT_FALSE(run.View().AltScreen());
  EXPECT_EQ(run.View().Row(1), kShellLine);
  ExpectTerminalHandedBack(run);
}

// Ctrl-L draws the whole screen again from what the editor holds: after
// something else wrote over it, also in the middle of a typed line.
TEST(Editor, CtrlLDrawsEverythingAgain) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  const std::string scribble = "\x1b[2J\x1b[3;5Hmessage from another program\x1b[7m\x1b[20;1Hxx";
  run.View().Feed(scribble);
  run.Send(kCtrlL);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send("Qu");
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Qu", "Bold", "Orchard Bold"}, 16, 22}));
  run.View().Feed(scribble);
  run.Send(kCtrlL);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, {"Qu", "Bold", "Orchard Bold"}, 16, 22}));
  run.Send("ince" + kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kQuinceBold, 18}));
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
}

// A typed line longer than the field scrolls within it, an arrow at its start;
// a confirmed value longer than the field shows an arrow in its last column.
// Either way the value is whole.
TEST(Editor, ALongTypedLineScrollsWithinItsField) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  std::string typed;
  for (int i = 0; i < 70; ++i) typed += static_cast<char>('a' + i % 26);
  const auto field = [&](int row, const std::string& want, int cursorCol) {
    return run.WaitForScreen([&, row, want, cursorCol](const Screen& s) {
      std::string d;
      if (Cells(s, row, kValueColumn, kValueColumn + 57) != want) {
        d += "field: |" + Cells(s, row, kValueColumn, kValueColumn + 57) + "|\n";
      }
      if (s.Row(row).substr(s.Row(row).size() - 3) != "│") d += "the frame is gone\n";
      if (cursorCol != 0 && (s.CursorPos().row != row || s.CursorPos().col != cursorCol)) {
        d += "cursor at column " + std::to_string(s.CursorPos().col) + "\n";
      }
      return d;
    });
  };
  run.Send(typed);
  ASSERT_TRUE(field(16, "◄" + typed.substr(70 - 56), kValueColumn + 57));
  run.Send(Repeat(kBackspace, 13));  // 57 characters: they fit
  ASSERT_TRUE(field(16, typed.substr(0, 57), kValueColumn + 57));
  run.Send("XYZ" + kEnter);
  const std::string family = typed.substr(0, 57) + "XYZ";
  ASSERT_TRUE(field(16, family.substr(0, 57) + "►", 0));
  ASSERT_TRUE(field(20, family.substr(0, 57) + "►", 0));
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(RenameProblem(font, ReadFileBytes(dir.File("out.ttf")), {family, "Bold", family + " Bold"}),
            "");
}

// Names come from outside: a carriage return, a line feed or a bell in them
// shows as its code page 437 picture and moves nothing.
TEST(Editor, ControlsInTheNamesShowAsPictures) {
  TempDir dir;
  fontgen::FontRecipe recipe;
  recipe.family = "Evil\r\nFont";
  recipe.styleName = "Reg\nlar\a";
  recipe.fullName = "Evil\x1b[2JFont";
  dir.Write("in.ttf", fontgen::BuildFont(recipe));
  const Names found = {"Evil♪◙Font", "Reg◙lar•", "Evil←[2JFont"};
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(ShowsEditor(run, {found, found, 16}));
  EXPECT_EQ(run.View().RowsScrolledOff(), 0);
  EXPECT_EQ(run.Session().Output().find('\a'), std::string::npos) << "a bell rang";
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
}

// A stop (Ctrl-Z, or kill -TSTP from outside; the shell's job control takes
// the terminal) gives the terminal back as it was found; fg takes it again
// and the screen is drawn whole, keys read raw as before.
TEST(Editor, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  for (const bool ctrlZ : {true, false}) {
    SCOPED_TRACE(ctrlZ ? "Ctrl-Z" : "kill -TSTP");
    TempDir dir;
    dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
    TerminalRun run({"-m", "-c",
                     Glyphtag("in.ttf out.ttf") + "; echo \"[stopped]\"; case \"$(stty -a)\" in "
                                                  "*' -icanon'* | *' -echo '*) echo '[raw]' ;; "
                                                  "*) echo '[cooked]' ;; esac; fg; echo \"[fg $?]\""},
                    dir.Path(), BashSetup());
    ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
    ASSERT_TRUE(run.Session().WaitForRawKeyboard());
    const size_t before = run.Session().Output().size();
    if (ctrlZ) {
      run.Send(kCtrlZ);
    } else {
      run.Session().SignalForeground(SIGTSTP);
    }
    ASSERT_TRUE(run.Session().WaitFor("[stopped]", before)) << Visible(run.Session().Output());
    ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
    const std::string afterStop = run.Session().Output().substr(before);
    const size_t stopped = afterStop.find("[stopped]");
    EXPECT_NE(afterStop.find("[cooked]"), std::string::npos)
        << "the keyboard was not given back: " << Visible(afterStop);
    EXPECT_LT(afterStop.find("\x1b[?1049l"), stopped) << "the screen was not given back";
    EXPECT_GT(afterStop.rfind("\x1b[?1049h"), stopped) << "the screen was not taken again";
    run.Send(kDown);
    ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 18}));
    run.Send(kF3);
    ASSERT_TRUE(run.Session().WaitFor("[fg 0]", before));
    EXPECT_EQ(run.Finish(), Exited(0));
    ExpectTerminalHandedBack(run);
  }
}

// Empty when the editor's picture as it starts, on 24 rows, stands whole
// above a row that shows `shell`: the shell's lines came below the picture,
// which scrolled up without a cell of it overwritten, and they are in the
// terminal's own colours.
std::string ShellBelowTheEditorDifferences(const Screen& s, const std::string& shell) {
  std::vector<std::string> picture = ExpectedEditorRows(kOrchardBold, kOrchardBold);
  picture.erase(picture.begin() + 13);  // the row a terminal of 24 rows goes without
  int shellRow = 0, lastRow = 0;
  for (int row = 1; row <= s.Rows(); ++row) {
    if (s.Row(row).find(shell) != std::string::npos) shellRow = row;
    if (s.Row(row) == picture.back()) lastRow = row;
  }
  if (shellRow == 0 || lastRow == 0 || shellRow < lastRow) {
    return "\"" + shell + "\" is not below the picture\n";
  }
  std::string d;
  const size_t shift = picture.size() - static_cast<size_t>(lastRow);
  for (int row = 1; row <= lastRow; ++row) {
    const std::string& want = picture[static_cast<size_t>(row) - 1 + shift];
    if (s.Row(row) != want) {
      d += "row " + std::to_string(row) + ":\n  want |" + want + "|\n  got  |" + s.Row(row) + "|\n";
    }
  }
  for (int row = lastRow + 1; row <= s.Rows(); ++row) {
    if (ColourRow(s, row) != Highlighted(s.Columns(), 1, 0)) {
      d += "row " + std::to_string(row) + " not in the terminal's colours\n";
    }
  }
  return d;
}

// The editor in bash's job control, on a terminal of 24 rows: stopped with
// Ctrl-Z, the job's lines come below its picture; taken up again, it is
// drawn anew. The shell waits for a line after the stop and after the
// editor, so that the screen can be read.
const std::string kStopAndGoOn =
    "glyphtag in.ttf out.ttf; echo \"[stopped]\"; read -r line; fg; echo \"[fg $?]\"; read -r line";

// The program found on PATH, so the job's line is short whatever the build's path.
std::string ProgramOnPath() {
  const std::string binary = GLYPHTAG_BINARY;
  const char* path = std::getenv("PATH");
  return "PATH=" + binary.substr(0, binary.rfind('/')) + ":" + (path != nullptr ? path : "/bin");
}

void StopTheEditorAndGoOn(TerminalRun& run) {
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send(kCtrlZ);
  ASSERT_TRUE(run.WaitForScreen(
      [](const Screen& s) { return ShellBelowTheEditorDifferences(s, "[stopped]"); }));
  run.Send(kEnter);
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
}

// Where the terminal keeps no alternate screen (GNU screen as it comes), the
// shell's lines come below the editor's picture, not inside its frame: the
// job's lines after a stop, and "^C" on leaving.
TEST(Editor, WithoutAnAlternateScreenTheShellsLinesComeBelowThePicture) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  TerminalSetup setup = BashSetup(k24Rows);
  setup.alternateScreen = false;
  setup.environment = {ProgramOnPath()};
  TerminalRun run({"-m", "-c", kStopAndGoOn}, dir.Path(), setup);
  ASSERT_NO_FATAL_FAILURE(StopTheEditorAndGoOn(run));
  run.Send(kCtrlC);
  EXPECT_EQ(run.Finish(), Exited(130));  // the shell, as its job ended so
  EXPECT_EQ(ShellBelowTheEditorDifferences(run.View(), "^C"), "");
  ExpectTerminalHandedBack(run);
}

// screen's own server outlives the client a test starts: whatever way the
// test ends, the session ends with it.
struct ScreenSession {
  std::string socketDir;
  ~ScreenSession() {
    RunWithoutTerminal({"-c", "SCREENDIR='" + socketDir + "' exec " GNU_SCREEN " -S glyphtag -X quit"},
                       "/", "/bin/sh");
  }
};

// The same inside GNU screen itself, with its settings as it comes; after
// F3, which clears the screen, the shell goes on from the last row.
TEST(Editor, InGnuScreenTheShellsLinesComeBelowThePicture) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.MakeDirectory("sockets");
  ASSERT_EQ(chmod(dir.File("sockets").c_str(), 0700), 0);  // as screen demands
  const ScreenSession session{dir.File("sockets")};
  TerminalSetup setup;
  setup.size = k24Rows;
  setup.binary = GNU_SCREEN;
  setup.environment = {"SCREENDIR=" + session.socketDir, "LC_ALL=C.UTF-8", ProgramOnPath()};
  // No screenrc of the user's: the settings as the package ships them.
  TerminalRun run({"-S", "glyphtag", "-c", "/dev/null", "/bin/bash", "-m", "-c", kStopAndGoOn},
                  dir.Path(), setup);
  ASSERT_NO_FATAL_FAILURE(StopTheEditorAndGoOn(run));
  run.Send(kF3);
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) {
    std::string d;
    for (int row = 1; row <= s.Rows(); ++row) {
      const std::string want = row == s.Rows() - 1 ? "[fg 0]" : "";
      if (s.Row(row) != want) d += "row " + std::to_string(row) + ": |" + s.Row(row) + "|\n";
    }
    return d;
  }));
  run.Send(kEnter);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"in.ttf", "sockets"}));
}

// The names typed would be lost to a write that cannot work: the output is
// tried first, as the write will try it, and the run ends with the run-time
// error the write would give, before the editor opens and before the reuse
// question.
TEST(Editor, AnOutputTheWriteCantTakeEndsTheRunBeforeTheEditor) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.Write("file", "not a directory");
  dir.MakeDirectory("edd");
  dir.MakeDirectory("edd/in.ttf");  // where "edd" puts the font, as cp does
  ASSERT_TRUE(MakeNode(Node::Socket, dir.File("out.sock")));
  const std::vector<std::string> entries = {"edd", "file", "in.ttf", "out.sock"};
  struct Case {
    std::string output;
    std::string line;
    int code;
  };
  for (const Case& c : {Case{"missing/out.ttf", "Runtime error 002 at WriteFont.", 2},
                        Case{"file/out.ttf", "Runtime error 020 at WriteFont.", 20},
                        Case{"edd", "Runtime error 021 at WriteFont.", 21},
                        Case{"out.sock", "Runtime error 095 at WriteFont.", 95}}) {
    SCOPED_TRACE(c.output);
    TerminalRun run({"in.ttf", c.output}, dir.Path(), ShellSetup());
    EXPECT_EQ(run.Finish(), Exited(c.code));
    EXPECT_EQ(run.Session().Output().find("\x1b[?1049h"), std::string::npos) << "the editor opened";
    EXPECT_EQ(ShellScreenDifferences(run.View(), ShellWithBanner({c.line})), "");
    EXPECT_EQ(DirectoryEntries(dir.Path()), entries);
    ExpectTerminalHandedBack(run);
  }
}

// A run-time error of the write after F10 appears on the shell's screen.
TEST(Editor, ARunTimeErrorAfterF10IsShownOnTheShellsScreen) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.MakeDirectory("sub");
  TerminalRun run({"in.ttf", "sub/out.ttf"}, dir.Path(), ShellSetup());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  ASSERT_EQ(rmdir(dir.File("sub").c_str()), 0);
  run.Send(kF10);
  EXPECT_EQ(run.Finish(), Exited(2));
  EXPECT_EQ(ShellScreenDifferences(run.View(), ShellWithBanner({"Runtime error 002 at WriteFont."})),
            "");
  ExpectTerminalHandedBack(run);
}

// --- Keys as other terminals send them ---

// The Microsoft US English names 1, 2 and 4 of a font file as fontTools reads
// them, one line each, in UTF-8.
std::string FontToolsNames(const std::string& path) {
  const BatchResult r = RunWithoutTerminal(
      {"-c",
       "import sys\n"
       "from fontTools.ttLib import TTFont\n"
       "name = TTFont(sys.argv[1])['name']\n"
       "for i in (1, 2, 4):\n"
       "    sys.stdout.buffer.write((name.getName(i, 3, 1, 0x409).toUnicode() + '\\n').encode())\n",
       path},
      ".", "/usr/bin/python3");
  return r.status == Exited(0) ? r.out : "fontTools failed: " + r.err;
}

struct TypedStep {
  std::string keys;
  int pauseMs = 0;  // before the keys: a slow link, or a person
  // Shown once the keys are read, before the next step is sent: what came
  // after it in one write (an Esc) has been read, and the next write is a
  // read of its own.
  std::string shown = "";
};

// Keys sent in the editor, ending in a key that ends it; what the font holds.
struct WrittenCase {
  std::string name;
  std::vector<TypedStep> steps;
  std::string names;  // family, style and full name, a line each; empty: no font written
  std::vector<std::string> environment = {};
  bool rings = false;  // the bell rang
};

// The pause inside a key, made long enough that the next write always comes
// within it, however slowly the test runs.
const std::string kLongPause = "ESCDELAY=10000";

testing::AssertionResult Shows(TerminalRun& run, const std::string& text) {
  return run.WaitForScreen([&text](const Screen& s) -> std::string {
    for (int row = 1; row <= s.Rows(); ++row) {
      if (s.Row(row).find(text) != std::string::npos) return "";
    }
    return "nowhere on the screen: " + text + "\n";
  });
}

TEST(OtherTerminals, KeysWriteTheNamesTheUserMeant) {
  const std::string quince = "Quince\nBold\nQuince Bold\n";
  const std::vector<WrittenCase> cases = {
      {"Esc 0 is F10, for terminals that keep F10", {{"Quince\r"}, {"\x1b" "0"}}, quince},
      {"VT100 F10", {{"Quince\r"}, {"\x1bOx"}}, quince},
      {"PuTTY SCO F10", {{"Quince\r"}, {"\x1b[V"}}, quince},
      {"keypad Enter in application mode", {{"Quince\x1bOM"}, {kF10}}, quince},
      // tmux and GNU screen send Esc and the key typed after it in one write:
      // Esc and then that key, as where they come apart.
      {"Esc and a letter in one write before typing",
       {{kEsc + "R"}, {"oman\r"}, {kF10}}, "Roman\nBold\nRoman Bold\n"},
      {"Esc and Backspace in one write, then a letter",
       {{"Glyph Sans"}, {"\x1b\x7f"}, {"\x1b" "b"}, {"old\r"}, {kF10}},
       "bold\nBold\nbold Bold\n"},
      // tmux sends Esc O and then the s of "Oscar" apart: no key, but Esc
      // and the letters typed.
      {"Esc O and then scar, apart within the pause",
       {{"Wrong" + kEsc + "O", 0, "Wrong"}, {"scar\r"}, {kF10}}, "Oscar\nBold\nOscar Bold\n",
       {kLongPause}},
      // Esc and then a digit as two writes within the pause, as an xterm user
      // types them: the function key.
      {"Esc then 0 within the pause is F10",
       {{"Quince\r" + kEsc, 0, "Quince Bold"}, {"0"}}, quince, {kLongPause}},
      {"Esc then 3 within the pause is F3", {{"Quince\r" + kEsc, 0, "Quince Bold"}, {"3"}}, "",
       {kLongPause}},
      {"Esc then 3 within the pause is F3 in a line", {{"Quin" + kEsc, 0, "Quin"}, {"3"}}, "",
       {kLongPause}},
      {"an arrow split 80 ms apart", {{"\x1b"}, {"[B", 80}, {"Heavy\r"}, {kF10}},
       "Orchard\nHeavy\nOrchard Heavy\n"},
      {"a split arrow under a longer ESCDELAY",
       {{"\x1b"}, {"[B", 250}, {"Heavy\r"}, {kF10}}, "Orchard\nHeavy\nOrchard Heavy\n",
       {"ESCDELAY=1000"}},
      {"a pasted line of CR LF pairs", {{"One\r\nTwo\r\n"}, {kF10}}, "One\nTwo\nOne Two\n"},
      {"a CR LF pair split across two reads", {{"One\r"}, {"\nTwo\r\n", 20}, {kF10}},
       "One\nTwo\nOne Two\n"},
      // The default pause: 150 ms, not whatever a test's own variable says.
      {"an arrow split 120 ms apart with ESCDELAY unset", {{"\x1b"}, {"[B", 120}, {"Heavy\r"}, {kF10}},
       "Orchard\nHeavy\nOrchard Heavy\n", {"ESCDELAY"}},
      {"a tab in a pasted name is a space", {{"Tab\there\r"}, {kF10}},
       "Tab here\nBold\nTab here Bold\n"},
      // Esc pressed and then a letter: two keys, in two writes or in one.
      {"Esc then a letter 60 ms later", {{"Wrong"}, {kEsc}, {"R", 60}, {"ight\r"}, {kF10}},
       "Right\nBold\nRight Bold\n"},
      {"Esc and a letter in one write", {{"Wrong"}, {kEsc + "R"}, {"ight\r"}, {kF10}},
       "Right\nBold\nRight Bold\n"},
      // F10 in a line rings and writes nothing: the line is confirmed with Enter.
      {"F10 in a line, then Enter and F10", {{"Quince"}, {kF10}, {"\r", 100}, {kF10}}, quince},
      {"a character code page 437 lacks, a combining accent, the section sign",
       {{"Euro\xe2\x82\xac" "Sans\xc2\xa7\r"}, {"Cafe\xcc\x81\r"}, {kF10}},
       "EuroSans\xc2\xa7\nCaf\xc3\xa9\nEuroSans\xc2\xa7 Caf\xc3\xa9\n"},
      // An xterm in the C locale sends e-diaeresis as the byte 0xEB.
      {"a byte that is not UTF-8 rings the bell", {{"Zo\xeb\r"}, {kF10}}, "Zo\nBold\nZo Bold\n",
       {}, true},
      // A space before a name does not start typing; the blanks after it go.
      {"blanks around typed names", {{"  Spaced Out  \r"}, {" Bold \r"}, {kF10}},
       "Spaced Out\nBold\nSpaced Out Bold\n"},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string font = OrchardFont(fontgen::Style::Bold);
    dir.Write("in.ttf", font);
    TerminalSetup setup;
    setup.environment = c.environment;
    TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), setup);
    ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
    for (const TypedStep& step : c.steps) {
      if (step.pauseMs > 0) usleep(static_cast<useconds_t>(step.pauseMs) * 1000);
      run.Send(step.keys);
      if (!step.shown.empty()) {
        ASSERT_TRUE(Shows(run, step.shown));
      }
    }
    EXPECT_EQ(run.Finish(), Exited(0));
    if (c.names.empty()) {
      EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
    } else {
      EXPECT_EQ(FontToolsNames(dir.File("out.ttf")), c.names);
    }
    if (c.rings) {
      EXPECT_NE(run.Session().Output().find('\a'), std::string::npos) << "no bell";
    }
    ExpectTerminalHandedBack(run);
  }
}

// --- Every way out of the full-screen parts ---

struct WayOut {
  const char* name;
  bool help;         // the help pager, else the editor
  std::string keys;  // sent once the screen stands ready
  int signal;        // sent instead of keys when not 0
  ExitStatus status;
  std::string after;  // what the shell's screen shows below what it had
  bool written;       // out.ttf exists afterwards
};
void PrintTo(const WayOut& c, std::ostream* os) { *os << c.name; }

class WaysOut : public testing::TestWithParam<WayOut> {};

// The full-screen parts draw on the alternate screen; on every way out the
// shell's screen comes back as it was, and "^C" appears there.
TEST_P(WaysOut, GiveTheShellsScreenBack) {
  const WayOut& c = GetParam();
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  TerminalRun run(
      c.help ? std::vector<std::string>{} : std::vector<std::string>{"in.ttf", "out.ttf"},
      dir.Path(), ShellSetup());
  if (c.help) {
    ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 1); }));
  } else {
    ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  }
  ASSERT_TRUE(run.Session().WaitForRawKeyboard());
  if (c.signal != 0) {
    run.Session().Signal(c.signal);
  } else {
    run.Send(c.keys);
  }
  const ExitStatus status = run.Finish();
  EXPECT_EQ(status, c.status) << Describe(status);
  std::vector<std::string> after;
  if (!c.after.empty()) after.push_back(c.after);
  std::vector<std::string> shell = {kShellLine};
  shell.insert(shell.end(), after.begin(), after.end());
  EXPECT_EQ(ShellScreenDifferences(run.View(), c.help ? shell : ShellWithBanner(after)), "")
      << run.View().Dump();
  const std::vector<std::string> files = c.written ? std::vector<std::string>{"in.ttf", "out.ttf"}
                                                   : std::vector<std::string>{"in.ttf"};
  EXPECT_EQ(DirectoryEntries(dir.Path()), files);
  ExpectTerminalHandedBack(run);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WaysOut,
    testing::Values(
        WayOut{"EditorF10", false, kF10, 0, Exited(0), "", true},
        WayOut{"EditorF3", false, kF3, 0, Exited(0), "", false},
        // The footer's F3 leaves from a line being typed too, and so does Esc 3.
        WayOut{"EditorF3WhileTyping", false, "Quin" + kF3, 0, Exited(0), "", false},
        WayOut{"EditorEsc3WhileTyping", false, "Quin\x1b" "3", 0, Exited(0), "", false},
        WayOut{"EditorCtrlC", false, kCtrlC, 0, Killed(SIGINT), "^C", false},
        WayOut{"EditorCtrlCWhileTyping", false, "Quin" + kCtrlC, 0, Killed(SIGINT), "^C", false},
        WayOut{"EditorTerminated", false, "", SIGTERM, Killed(SIGTERM), "", false},
        WayOut{"EditorHungUp", false, "", SIGHUP, Killed(SIGHUP), "", false},
        WayOut{"EditorUserSignal", false, "", SIGUSR1, Killed(SIGUSR1), "", false},
        WayOut{"HelpEsc", true, kEsc, 0, Exited(1), "", false},
        WayOut{"HelpCtrlC", true, kPgDn + kCtrlC, 0, Killed(SIGINT), "^C", false},
        WayOut{"HelpTerminated", true, "", SIGTERM, Killed(SIGTERM), "", false}),
    CaseName());

// --- The help pager ---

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
  EXPECT_EQ(ShellScreenDifferences(run.View(), {}), "") << run.View().Dump();
  ExpectTerminalHandedBack(run);
}

// On 24 and 23 rows every page keeps its footer, on the last row, and every
// line of its text.
TEST(Help, On24And23RowsEachPageHasItsFooterOnTheLastRow) {
  for (const TerminalSize size : {k24Rows, k23Rows}) {
    SCOPED_TRACE(size.rows);
    TempDir dir;
    TerminalRun run({}, dir.Path(), size);
    for (int page = 1; page <= 4; ++page) {
      if (page > 1) run.Send(kPgDn);
      ASSERT_TRUE(run.WaitForScreen([page](const Screen& s) { return PageDifferences(s, page); }));
    }
    EXPECT_EQ(run.View().RowsScrolledOff(), 0);
    run.Send(kEsc);
    EXPECT_EQ(run.Finish(), Exited(1));
  }
}

// The notice while the window is too small, PgDn passed over; the page once
// it has room, drawn again whole on every change of size and on Ctrl-L.
TEST(Help, NoticeInASmallWindowThenThePageOnEveryResize) {
  TempDir dir;
  TerminalRun run({}, dir.Path(), ShellSetup({17, 60}));
  ASSERT_TRUE(ShowsNotice(run, kPagerLeave));
  ASSERT_TRUE(SendToTheNotice(run, kPgDn));
  run.Resize(k24Rows);
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 1); }));
  run.Send(kPgDn);
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 2); }));
  run.Resize({25, 80});
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 2); }));
  run.View().Feed("\x1b[2J\x1b[7mscribble");
  run.Send(kCtrlL);
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) { return PageDifferences(s, 2); }));
  run.Resize({12, 50});
  ASSERT_TRUE(ShowsNotice(run, kPagerLeave));
  EXPECT_EQ(run.View().Row(2), "GLYPHTAG needs a window of 80 x 23; this one is");
  EXPECT_EQ(run.View().Row(3), "50 x 12.");
  run.Resize({5, 20});
  ASSERT_TRUE(ShowsNotice(run, kPagerLeave));
  EXPECT_EQ(run.View().Row(1), "Press Esc to leave.");
  run.Send(kEsc);
  EXPECT_EQ(run.Finish(), Exited(1));
  EXPECT_EQ(ShellScreenDifferences(run.View(), {kShellLine}), "") << run.View().Dump();
  ExpectTerminalHandedBack(run);
}

// --- Colours ---

// Rows 15 to 21 of the editor: the new names box, the bar on the family field.
std::string ColoursOfTheNewNames(const Screen& s) {
  std::string map;
  for (int row = 15; row <= 21; ++row) {
    for (int col : {1, 19, 20, 77, 78}) {
      const bool reverse = s.Reverse(row, col);
      const int fg = s.Fg(row, col), bg = s.Bg(row, col);
      map += reverse && fg == kDefaultColour && bg == kDefaultColour ? 'R'
             : fg == kDefaultColour && bg == kDefaultColour           ? '.'
             : !reverse && fg == 14 && bg == 1                        ? 'Y'
             : !reverse && fg == 1 && bg == 7                         ? 'B'
                                                                      : '?';
    }
    map += ' ';
  }
  return map;
}

// As shipped the highlight is the terminal's reverse video, so it suits
// every theme; patched colours are drawn as patched, unless NO_COLOR asks for
// none: then normal text and the highlight are the terminal's own again.
TEST(Colours, ReverseVideoAsShippedPatchedColoursAndNoColor) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  const std::string patched =
      ColoredProgramCopy(GLYPHTAG_BINARY, dir, "glyphtag-colored", std::string("\x0e\x01\x07\x01"));
  ASSERT_NE(patched, "");
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> environment;
    bool patchedColours;  // else the terminal's own and reverse video
  };
  const Case cases[] = {
      {"shipped", GLYPHTAG_BINARY, {}, false},
      {"shipped, NO_COLOR", GLYPHTAG_BINARY, {"NO_COLOR=1"}, false},
      {"patched", patched, {}, true},
      {"patched, NO_COLOR empty", patched, {"NO_COLOR="}, true},
      {"patched, NO_COLOR", patched, {"NO_COLOR=1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSetup setup;
    setup.binary = c.binary;
    setup.environment = c.environment;
    TerminalRun run({"in.ttf", "out.ttf"}, dir.Path(), setup);
    ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
      if (!c.patchedColours) return EditorDifferences(s, {kOrchardBold, kOrchardBold, 16});
      // Yellow on blue, the bar blue on grey.
      const std::string got = ColoursOfTheNewNames(s);
      return got == "YYYYY YYBBY YYYYY YYYYY YYYYY YYYYY YYYYY " ? std::string()
                                                                : "colours " + got + "\n";
    }));
    run.Send(kF3);
    EXPECT_EQ(run.Finish(), Exited(0));
    ExpectTerminalHandedBack(run);
  }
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
    for (int row = 1; row <= 4; ++row) {
      if (s.Row(row) != BannerRows()[static_cast<size_t>(row) - 1]) {
        d += "row " + std::to_string(row) + ": " + s.Row(row) + "\n";
      }
    }
    return d;
  };
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    std::string d = banner(s);
    if (s.Row(kRowBelowBanner) + " " != prompt) d += "row 5: " + s.Row(kRowBelowBanner) + "\n";
    if (s.CursorPos().row != 5 || s.CursorPos().col != static_cast<int>(prompt.size()) + 1) {
      d += "the cursor is not after the prompt\n";
    }
    return d;
  }));
  run.Send(c.keys);
  EXPECT_EQ(run.Finish(), Exited(c.code));
  const Screen& s = run.View();
  EXPECT_EQ(banner(s), "");
  EXPECT_EQ(s.Row(kRowBelowBanner), prompt + c.echo) << "only the answer is echoed";
  // After the write, the line on the Macintosh family name that desktops list.
  const std::string note = c.code == 0 ? kOrchardListed : "";
  EXPECT_EQ(s.Row(kRowBelowBanner + 1), note) << s.Dump();
  EXPECT_EQ(s.Row(kRowBelowBanner + 2), "") << s.Dump();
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
                    AnswerCase{"NoAfterOtherKeys", "q " + kDown + kF10 + "n", "n", 1},
                    AnswerCase{"YesTypedOut", "yes", "y", 0}),
    CaseName());

// "yes" answers y; its "es" must not start a name in the editor.
TEST(TypeAhead, IsDroppedWhenThePromptTakesItsAnswer) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.Write("out.ttf", "an earlier output");
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  ASSERT_TRUE(run.WaitForScreen([](const Screen& s) -> std::string {
    return s.Row(kRowBelowBanner) == "OUT.TTF already exists.  Do you want to reuse it? (y/n)" ? ""
                                                                                 : "no prompt\n";
  }));
  run.Send("yes");
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(ReadFileBytes(dir.File("out.ttf")), "an earlier output");
}

// A key typed while the shell still runs the command before (a "y" meant for
// something else) does not answer the question: it is asked, and waits.
TEST(TypeAhead, AKeyTypedBeforeTheQuestionDoesNotAnswerIt) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.Write("out.ttf", "an earlier output");
  TerminalRun run({"-c", "sleep 1; " + Glyphtag("in.ttf out.ttf Other")}, dir.Path(), BashSetup());
  run.Session().Send("y");  // into the terminal's queue, while sleep runs
  ASSERT_TRUE(run.Session().WaitFor("(y/n) ")) << Visible(run.Session().Output());
  ASSERT_TRUE(run.Session().WaitForRawKeyboard());
  run.Send("n");
  EXPECT_EQ(run.Finish(), Exited(1));
  EXPECT_EQ(ReadFileBytes(dir.File("out.ttf")), "an earlier output");
  const std::string& out = run.Session().Output();
  EXPECT_NE(out.find("(y/n) n"), std::string::npos) << Visible(out);
}

// Ctrl-Z at the question, then fg: the question is asked again below the
// shell's lines, and the answer taken as before.
TEST(TypeAhead, TheQuestionIsAskedAgainAfterAStop) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  dir.Write("out.ttf", "an earlier output");
  TerminalRun run({"-m", "-c", Glyphtag("in.ttf out.ttf Other") + "; echo \"[stopped]\"; fg"},
                  dir.Path(), BashSetup());
  ASSERT_TRUE(run.Session().WaitFor("(y/n) ")) << Visible(run.Session().Output());
  run.Send(kCtrlZ);
  ASSERT_TRUE(run.Session().WaitFor("[stopped]")) << Visible(run.Session().Output());
  const size_t after = run.Session().Output().find("[stopped]");
  ASSERT_TRUE(run.Session().WaitFor("reuse it? (y/n) ", after)) << Visible(run.Session().Output());
  run.Send("n");
  EXPECT_EQ(run.Finish(), Exited(1));
  EXPECT_EQ(ReadFileBytes(dir.File("out.ttf")), "an earlier output");
  ExpectTerminalHandedBack(run);
}

// Keys typed after the answer or the key that ends a screen reach nothing:
// not the shell's next command either.
TEST(TypeAhead, NothingTypedAheadReachesTheShell) {
  struct Case {
    const char* name;
    std::string words;
    std::string ready;  // on the screen once the program waits for the keys
    std::string keys;
  };
  const Case cases[] = {
      {"no at the prompt", "in.ttf out.ttf Quince", "(y/n)", "no"},
      {"F3 in the editor", "in.ttf new.ttf", "press F3.", kF3 + "leak"},
      // Esc and the keys after it in one write, as tmux sends them: Esc.
      {"Esc in the pager", "", "Esc: return to DOS", kEsc + "leak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
    dir.Write("out.ttf", "an earlier output");
    TerminalRun run({"-c", Glyphtag(c.words) +
                               "; echo \"[ended]\"; read -r line; echo \"[read $line]\""},
                    dir.Path(), BashSetup());
    ASSERT_TRUE(run.Session().WaitFor(c.ready)) << Visible(run.Session().Output());
    run.Send(c.keys);
    ASSERT_TRUE(run.Session().WaitFor("[ended]")) << Visible(run.Session().Output());
    run.Send("typed\r");
    ASSERT_TRUE(run.Session().WaitFor("[read ")) << Visible(run.Session().Output());
    EXPECT_EQ(run.Finish(), Exited(0));
    EXPECT_NE(run.Session().Output().find("[read typed]"), std::string::npos)
        << Visible(run.Session().Output());
  }
}

// --- The interrupt in a shell loop ---

// A shell stops a loop only when its child died by SIGINT: one Ctrl-C ends
// the loop, not one font.
TEST(Interrupt, OneCtrlCStopsAShellLoop) {
  TempDir dir;
  dir.Write("in.ttf", OrchardFont(fontgen::Style::Bold));
  TerminalRun run({"-c", "for f in a b c; do " + Glyphtag("in.ttf out-$f.ttf") +
                             "; echo \"[after $f: $?]\"; done; echo \"[loop done]\""},
                  dir.Path(), BashSetup());
  ASSERT_TRUE(ShowsEditor(run, {kOrchardBold, kOrchardBold, 16}));
  run.Send(kCtrlC);
  EXPECT_EQ(run.Finish(), Killed(SIGINT));
  const std::string& out = run.Session().Output();
  EXPECT_EQ(out.find("[after"), std::string::npos) << Visible(out);
  EXPECT_EQ(out.find("[loop done]"), std::string::npos) << Visible(out);
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"in.ttf"});
  ExpectTerminalHandedBack(run);
}

}  // namespace
