// The built program on a pseudo-terminal, its output read back through a
// terminal emulator: the name editor, the help pages and the reuse prompt as
// the user sees them, and the terminal handed back after every way out.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fontbuilder.h"
#include "process_support.h"
#include "vterm_screen.h"

namespace {

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kCtrlC = "\x03";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kPgUp = "\x1b[5~";
const std::string kPgDn = "\x1b[6~";
const std::string kF3 = "\x1bOR";
const std::string kF10 = "\x1b[21~";

constexpr int kValueColumn = 20;
constexpr size_t kFieldWidth = 58;

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Columns a UTF-8 text takes: one per character.
size_t Width(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first `columns` characters, without trailing blanks: what a narrower
// terminal can show of a row.
std::string Clip(const std::string& utf8, size_t columns) {
  size_t end = 0, seen = 0;
  while (end < utf8.size()) {
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && seen++ == columns) break;
    ++end;
  }
  std::string clipped = utf8.substr(0, end);
  clipped.erase(clipped.find_last_not_of(' ') + 1);
  return clipped;
}

// Whether text fits pattern, in which "{w}" stands for a word (no spaces) and
// "{q}" for text without single quotation marks; what they stood for is
// appended to found.
bool Matches(std::string_view text, std::string_view pattern, std::vector<std::string>& found) {
  if (pattern.empty()) return text.empty();
  if (pattern.substr(0, 3) == "{w}" || pattern.substr(0, 3) == "{q}") {
    const char stop = pattern[1] == 'w' ? ' ' : '\'';
    for (size_t n = 1; n <= text.size() && text[n - 1] != stop; ++n) {
      found.emplace_back(text.substr(0, n));
      if (Matches(text.substr(n), pattern.substr(3), found)) return true;
      found.pop_back();
    }
    return false;
  }
  return !text.empty() && text[0] == pattern[0] &&
         Matches(text.substr(1), pattern.substr(1), found);
}

// One character a cell: '.' the terminal's own colours, 'H' the highlight
// (black on light grey), '?' anything else.
std::string ColourRow(const Screen& s, int row) {
  std::string map;
  for (int col = 1; col <= s.Columns(); ++col) {
    const int fg = s.Fg(row, col), bg = s.Bg(row, col);
    map += fg == kDefaultColour && bg == kDefaultColour ? '.' : fg == 0 && bg == 7 ? 'H' : '?';
  }
  return map;
}

std::string ColourDump(const Screen& s) {
  std::string out;
  for (int row = 1; row <= s.Rows(); ++row) out += ColourRow(s, row) + "\n";
  return out;
}

// The expected colours of a row: highlighted from column `from`, `count` cells.
std::string Highlighted(int columns, int from, size_t count) {
  std::string map(static_cast<size_t>(columns), '.');
  for (size_t i = 0; i < count && from - 1 + static_cast<int>(i) < columns; ++i) {
    map[static_cast<size_t>(from - 1) + i] = 'H';
  }
  return map;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned PermissionBits(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

// The text between the bars of the banner's notice line; empty if there is none.
std::string BannerNotice(const std::string& line) {
  const std::string bar = "║";
  if (line.size() < 2 * bar.size() || line.compare(0, bar.size(), bar) != 0 ||
      line.compare(line.size() - bar.size(), bar.size(), bar) != 0) {
    return "";
  }
  std::string notice = line.substr(bar.size(), line.size() - 2 * bar.size());
  notice.erase(notice.find_last_not_of(' ') + 1);
  notice.erase(0, notice.find_first_not_of(' '));
  return notice;
}

// glyphtag on a pseudo-terminal whose output a terminal emulator of the same
// size interprets; answers the emulator gives go back to the program.
class TerminalRun {
 public:
  TerminalRun(const std::vector<std::string>& args, const std::string& cwd, TerminalSize size = {})
      : session_(args, cwd, GLYPHTAG_BINARY, {}, size), screen_(size.rows, size.columns) {}

  PtySession& Session() { return session_; }
  Screen& View() {
    Sync();
    return screen_;
  }

  // Waits until differences() finds nothing to report on the screen.
  testing::AssertionResult WaitForScreen(
      const std::function<std::string(const Screen&)>& differences) {
    if (!session_.Started()) return testing::AssertionFailure() << "no child process";
    if (session_.WaitUntil([&] {
          Sync();
          return differences(screen_).empty();
        })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << differences(screen_) << "screen:\n"
                                       << screen_.Dump() << "colours:\n"
                                       << ColourDump(screen_);
  }

  void Send(const std::string& keys) {
    // Keys sent before the keyboard is raw would be echoed by the terminal.
    if (!raw_) raw_ = session_.WaitForRawKeyboard();
    session_.Send(keys);
  }

  ExitStatus Finish() {
    const ExitStatus status = session_.WaitExit();
    Sync();
    return status;
  }

  // The maker's notice, as the banner that starts a run shows it.
  std::string Notice() const {
    const std::string& out = session_.Output();
    size_t start = 0;
    for (int line = 0; line < 2; ++line) {
      start = out.find("\r\n", start);
      if (start == std::string::npos) return "(no banner)";
      start += 2;
    }
    const size_t end = out.find("\r\n", start);
    if (end == std::string::npos) return "(no banner)";
    const std::string notice = BannerNotice(out.substr(start, end - start));
    return notice.empty() ? "(no banner)" : notice;
  }

 private:
  void Sync() {
    const std::string& out = session_.Output();
    screen_.Feed(std::string_view(out).substr(fed_));
    fed_ = out.size();
    const std::string replies = screen_.TakeReplies();
    if (!replies.empty()) session_.Send(replies);
  }

  PtySession session_;
  Screen screen_;
  size_t fed_ = 0;
  bool raw_ = false;
};

testing::AssertionResult NoSanitizerReport(const std::string& output) {
  if (output.find("runtime error:") != std::string::npos ||
      output.find("Sanitizer") != std::string::npos) {
    return testing::AssertionFailure() << Visible(output);
  }
  return testing::AssertionSuccess();
}

// The keyboard mode as found, the cursor shown, and what comes next (a shell
// prompt, say) in the terminal's own colours, wrapping at the right edge.
void ExpectTerminalHandedBack(TerminalRun& run) {
  PtySession& session = run.Session();
  EXPECT_EQ(TerminalModeFields(session.ModeAfter()), TerminalModeFields(session.ModeBefore()));
  EXPECT_TRUE(NoSanitizerReport(session.Output()));
  Screen& s = run.View();
  EXPECT_TRUE(s.CursorVisible());
  s.Feed("\r\nZ");
  const CellPos z = s.CursorPos();
  ASSERT_EQ(s.Cell(z.row, z.col - 1), "Z");
  EXPECT_EQ(s.Fg(z.row, z.col - 1), kDefaultColour) << "colours left set";
  EXPECT_EQ(s.Bg(z.row, z.col - 1), kDefaultColour) << "colours left set";
  s.Feed("\r\n" + std::string(static_cast<size_t>(s.Columns()) + 5, 'W'));
  EXPECT_EQ(s.CursorPos().col, 6) << "a long line must wrap:\n" << s.Dump();
}

std::string ClearedDifferences(const Screen& s) {
  std::string d;
  for (int row = 1; row <= s.Rows(); ++row) {
    if (!s.Row(row).empty()) d += "row " + std::to_string(row) + " not cleared\n";
    if (ColourRow(s, row) != std::string(static_cast<size_t>(s.Columns()), '.')) {
      d += "row " + std::to_string(row) + " not in the terminal's colours\n";
    }
  }
  const CellPos c = s.CursorPos();
  if (c.row != 1 || c.col != 1) d += "cursor not at the top left\n";
  return d;
}

// --- The name editor ---

struct Names {
  std::string family, style, full;
};

std::string NameRow(const char* label, const std::string& value) {
  std::string field = value;
  field.resize(kFieldWidth, ' ');
  return "│" + std::string(label) + "│ " + field + " │";
}

std::vector<std::string> NameBox(const std::string& top, const Names& names) {
  const std::string rule = Repeat("─", 16);
  const std::string between = "├" + rule + "┼" + Repeat("─", 60) + "┤";
  return {top,
          NameRow(" Family name    ", names.family),
          between,
          NameRow(" Style name     ", names.style),
          between,
          NameRow(" Full font name ", names.full),
          "└" + rule + "┴" + Repeat("─", 60) + "┘"};
}

// What the editor shows, rows 1 to 25.
struct EditorView {
  std::string notice;
  Names found;
  Names fields;
  int bar;  // row of the highlighted field
};

std::vector<std::string> EditorRows(const EditorView& v) {
  const std::string rule = Repeat("─", 16);
  std::vector<std::string> rows = {"*** GLYPHTAG 2.0  (" + v.notice + ") ***", ""};
  for (const std::string& r :
       NameBox("┌" + rule + "┬" + Repeat("─", 13) + " ORIGINAL NAMES " + Repeat("─", 31) + "┐",
               v.found)) {
    rows.push_back(r);
  }
  rows.push_back("");
  rows.push_back("  Use the up and down arrow keys to move the highlight.  If you want to accept");
  rows.push_back("  the suggested name in the highlighted field, press Enter.  Otherwise type a");
  rows.push_back("  different name (the suggested name will be erased) and then press Enter.");
  rows.push_back("");
  for (const std::string& r :
       NameBox("┌" + rule + "┬" + rule + " NEW NAMES " + Repeat("─", 33) + "┐", v.fields)) {
    rows.push_back(r);
  }
  rows.push_back("");
  rows.push_back("  When all the names are as you want them, press F10 to create the modified");
  rows.push_back("  font with these names substituted for the original names.  If you want to");
  rows.push_back("  exit without modifying the font, press F3.");
  for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
  return rows;
}

// Empty when the screen shows v (as much of it as the terminal has room for).
std::string EditorDifferences(const Screen& s, const EditorView& v) {
  std::string d;
  const std::vector<std::string> rows = EditorRows(v);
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
    return EditorDifferences(s, {run.Notice(), found, found, 16});
  }));
  if (!c.keys.empty()) {
    run.Send(c.keys);
    ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
      return EditorDifferences(s, {run.Notice(), found, c.fields, c.bar});
    }));
  }
  EXPECT_EQ(run.View().RowsScrolledOff(), 0);
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
}

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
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
                         CaseName<FieldCase>);

std::string RecordText(const fontgen::NameRecord& r) {
  std::string text = std::to_string(r.platform) + "/" + std::to_string(r.encoding) + "/" +
                     std::to_string(r.language) + " id " + std::to_string(r.nameId) + ": ";
  const bool utf16 = r.platform == 0 || r.platform == 3;
  for (size_t i = utf16 ? 1 : 0; i < r.bytes.size(); i += utf16 ? 2 : 1) {
    const auto b = static_cast<unsigned char>(r.bytes[i]);
    const bool plain = b >= 0x20 && b < 0x7F && (!utf16 || r.bytes[i - 1] == 0);
    text += plain ? static_cast<char>(b) : '?';
  }
  return text;
}

std::vector<std::string> RecordTexts(const std::vector<fontgen::NameRecord>& records) {
  std::vector<std::string> texts;
  for (const fontgen::NameRecord& r : records) texts.push_back(RecordText(r));
  return texts;
}

// out is in with the Microsoft US English names 1, 2 and 4 replaced, every
// checksum right and every other byte of every table as it was.
void ExpectRenamedFont(const std::string& in, const std::string& out, const Names& names) {
  constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(fontgen::CheckSum(out), kChecksumMagic);
  std::vector<std::string> inTags, outTags;
  for (const fontgen::DirectoryEntry& e : fontgen::ReadDirectory(in)) inTags.push_back(e.tag);
  for (const fontgen::DirectoryEntry& e : fontgen::ReadDirectory(out)) {
    outTags.push_back(e.tag);
    std::string data = fontgen::TableData(out, e.tag);
    if (e.tag == "head") data.replace(8, 4, 4, '\0');  // the adjustment is not summed
    EXPECT_EQ(fontgen::CheckSum(data), e.checkSum) << e.tag;
    if (e.tag == "name") continue;
    std::string before = fontgen::TableData(in, e.tag);
    if (e.tag == "head") before.replace(8, 4, 4, '\0');
    EXPECT_TRUE(data == before) << e.tag << " changed";
  }
  EXPECT_EQ(outTags, inTags);

  std::vector<fontgen::NameRecord> expected =
      fontgen::ReadNameTable(fontgen::TableData(in, "name"));
  for (fontgen::NameRecord& r : expected) {
    if (r.platform != 3 || r.language != 0x0409) continue;
    if (r.nameId == 1) r.bytes = fontgen::Utf16Be(names.family);
    if (r.nameId == 2) r.bytes = fontgen::Utf16Be(names.style);
    if (r.nameId == 4) r.bytes = fontgen::Utf16Be(names.full);
  }
  const std::vector<fontgen::NameRecord> written =
      fontgen::ReadNameTable(fontgen::TableData(out, "name"));
  EXPECT_EQ(RecordTexts(written), RecordTexts(expected));
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_TRUE(written[i].bytes == expected[i].bytes) << RecordText(expected[i]);
  }
}

TEST(Editor, F10WritesTheNamesTypedInTheFields) {
  TempDir dir;
  const std::string font = OrchardFont(fontgen::Style::Bold);
  dir.Write("in.ttf", font);
  TerminalRun run({"in.ttf", "out.ttf"}, dir.Path());
  const auto shows = [&](const Names& fields, int bar) {
    return run.WaitForScreen([&, fields, bar](const Screen& s) {
      return EditorDifferences(s, {run.Notice(), kOrchardBold, fields, bar});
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
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_TRUE(ReadFile(dir.File("in.ttf")) == font) << "the input is left alone";
  ExpectRenamedFont(font, ReadFile(dir.File("out.ttf")), {"Quince", "Heavy", "Quince Black"});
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
    return EditorDifferences(s, {run.Notice(), kOrchardBold, kOrchardBold, 16});
  }));
  run.Send("Quince" + kEnter);
  ASSERT_TRUE(run.WaitForScreen([&](const Screen& s) {
    return EditorDifferences(s,
                             {run.Notice(), kOrchardBold, {"Quince", "Bold", "Quince Bold"}, 18});
  }));
  run.Send(kF3);
  EXPECT_EQ(run.Finish(), Exited(0));
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"in.ttf", "out.ttf"}));
  EXPECT_EQ(ReadFile(dir.File("out.ttf")), earlier);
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
      return EditorDifferences(s, {run.Notice(), found, found, bar});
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
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"in.ttf"});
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
      return EditorDifferences(s, {run.Notice(), kOrchardBold, kOrchardBold, 16});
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
  EXPECT_EQ(FilesIn(dir.Path()), files);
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
    CaseName<WayOut>);

// --- The help pager ---

const std::string kBoxRule = Repeat("═", 77);

// The banner's notice line: centred, an odd space going to the right.
std::string NoticeRow(const std::string& notice) {
  const size_t left = notice.size() < 77 ? (77 - notice.size()) / 2 : 0;
  const size_t right = notice.size() < 77 ? 77 - notice.size() - left : 0;
  return "║" + std::string(left, ' ') + notice + std::string(right, ' ') + "║";
}

// Rows 1 to 24 of a page, as Matches() patterns. Page 2's example names are
// the implementer's, but its rows must agree on them.
std::vector<std::string> PagePatterns(int page, const Screen& s) {
  std::vector<std::string> rows;
  const auto text = [&rows](const std::string& t) { rows.push_back(t); };
  if (page == 1) {
    text("╔" + kBoxRule + "╗");
    text("║" + std::string(32, ' ') + "GLYPHTAG 2.0" + std::string(33, ' ') + "║");
    const std::string notice = BannerNotice(s.Row(3));
    text(notice.empty() ? "║ (the maker's notice, centred) ║" : NoticeRow(notice));
    text("╚" + kBoxRule + "╝");
    for (const char* t :
         {"", "   This program allows you to change the names specified as font family name,",
          "font style name, and full font name in a TrueType font.  (Only the names for",
          "the US English version on the Microsoft platform are altered.)  You can specify",
          "that the font with the modified names is to be written into a new file or back",
          "into the original file.", "",
          "   Two arguments are required.  The first is the name of the file containing",
          "the TrueType font to be modified.  The second argument is the name of the file",
          "into which the modified font is to be written.  This may be the same file",
          "specified by the first argument, in which case the original font will be",
          "replaced by the modified font, or a different file, in which case the original",
          "font will continue to exist in the file specified by the first argument.",
          "Unless you have a backup of the original file, it's advisable to write the",
          "modified font into a different file.", "",
          "   Specifying '*' as the second argument is equivalent to specifying the same",
          "file name specified as the first argument."}) {
      text(t);
    }
  } else if (page == 2) {
    // The names of the two worked examples, read from their sample commands.
    const std::string italicCommand = std::string(19, ' ') + "glyphtag casablci.ttf {w} {w}";
    const std::string regularCommand = std::string(15, ' ') + "glyphtag arabian.ttf {w} {w} {w}";
    std::vector<std::string> italic, regular;
    if (!Matches(s.Row(13), italicCommand, italic)) italic = {"", "(one-word name)"};
    if (!Matches(s.Row(19), regularCommand, regular)) regular = {"", "(first)", "(second)"};
    const std::string& one = italic[1];
    const std::string& first = regular[1];
    const std::string& second = regular[2];
    const std::string two = first + " " + second;
    text("   A third argument is optional.  If present, it specifies the new font family");
    text("name, e.g. '{q}', '{q}'.  (Single quotation marks around");
    for (const char* t :
         {"the name aren't required.)  When the new font family name is specified by an",
          "argument, GLYPHTAG doesn't prompt you for the other names; it generates them",
          "itself.  The  original font style name is retained.  The new full font name is",
          "set to the new font family name followed by a space and the original font style",
          "name unless the original font style name is 'Regular' or 'Normal', in which",
          "case the new full font name is identical with the new font family name.", "",
          "   If, for instance, the font style name of the font in CASABLCI.TTF is",
          "'Italic', the command", ""}) {
      text(t);
    }
    text(italicCommand);
    text("");
    text("will set the font family name of the modified font to '" + one + "', the font style");
    text("name to 'Italic', and the full font name to '" + one + " Italic'.  But if the font");
    text("style name of the font in ARABIAN.TTF is 'Regular', the command");
    text("");
    text(regularCommand);
    text("");
    text("will produce a modified font with font family name '" + two + "', font");
    text("style name 'Regular', and full font name '" + two + "', not '" + first);
    text(second + " Regular'.");
  } else if (page == 3) {
    for (const std::string& t :
         {std::string(),
          std::string(
              "   If there is no third argument, GLYPHTAG will show you all three names as"),
          std::string("they are specified in the font and prompt you to enter new names."),
          std::string(),
          std::string("   When the file specified as the second argument already exists, GLYPHTAG"),
          std::string(
              "asks you to verify that it is okay to reuse the file.  You can force GLYPHTAG"),
          std::string(
              "to reuse the file without asking permission by placing the option '/r' after"),
          std::string(
              "the arguments.  Either of these commands, for example, would cause GLYPHTAG to"),
          std::string(
              "ask permission to write the modified file back into the file containing the"),
          std::string("original font in addition to prompting you for the new names:"),
          std::string(),
          std::string(22, ' ') + "glyphtag paradisn.ttf paradisn.ttf",
          std::string(),
          std::string(22, ' ') + "glyphtag paradisn.ttf *",
          std::string(),
          std::string(
              "If you wanted (in a batch file, say) to suppress all prompts, you could supply"),
          std::string(
              "the new font family name as a third argument to suppress the prompts for the"),
          std::string(
              "new font names and use the option '/r' to suppress the prompt for permission"),
          std::string("to overwrite the file containing the original font:"),
          std::string(),
          std::string(20, ' ') + "glyphtag paradisn.ttf * Park Avenue /r"}) {
      text(t);
    }
  } else {
    const std::string rule = Repeat("─", 78);
    for (const std::string& t :
         {rule, std::string(),
          std::string(
              "   If you simply want to know the names specified in a TrueType font without"),
          std::string("changing them, invoke GLYPHTAG with the name of the font file as the only"),
          std::string("argument.  For example:"), std::string(),
          std::string(21, ' ') + "glyphtag \\windows\\system\\arialbd.ttf", std::string(), rule,
          std::string(),
          std::string("   See GLYPHTAG.DOC for information on how to change the colors used by"),
          std::string("GLYPHTAG on the screen on which it prompts you for the new names.")}) {
      text(t);
    }
  }
  while (rows.size() < 24) rows.push_back("");
  return rows;
}

std::string Footer(int page) {
  const std::string next = "PgDn: next page", previous = "PgUp: previous page",
                    leave = "Esc: return to DOS";
  if (page == 1) return next + std::string(45, ' ') + leave;
  if (page == 4) return std::string(30, ' ') + previous + std::string(11, ' ') + leave;
  return next + std::string(15, ' ') + previous + std::string(11, ' ') + leave;
}

// Empty when the screen shows the page: its text in the terminal's own
// colours, the footer highlighted on the bottom row.
std::string PageDifferences(const Screen& s, int page) {
  std::string d;
  const std::vector<std::string> patterns = PagePatterns(page, s);
  for (int row = 1; row <= 24; ++row) {
    const std::string got = s.Row(row);
    const std::string& want = patterns[static_cast<size_t>(row) - 1];
    std::vector<std::string> found;
    if (!Matches(got, want, found) || Width(got) > 79) {
      d += "page " + std::to_string(page) + " row " + std::to_string(row) + ":\n  want |" + want +
           "|\n  got  |" + got + "|\n";
    }
    if (ColourRow(s, row) != Highlighted(s.Columns(), 1, 0)) {
      d += "row " + std::to_string(row) + " not in the terminal's colours\n";
    }
  }
  if (s.Row(25) != Footer(page)) d += "footer: |" + s.Row(25) + "|\n";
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
  EXPECT_EQ(s.Row(6), "") << s.Dump();
  EXPECT_EQ(s.CursorPos().row, 6);
  EXPECT_EQ(s.CursorPos().col, 1);
  const std::string out = ReadFile(dir.File("out.ttf"));
  if (c.code == 0) {
    ExpectRenamedFont(font, out, {"Quince", "Bold", "Quince Bold"});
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
    CaseName<AnswerCase>);

}  // namespace
