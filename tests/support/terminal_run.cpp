// The terminal driver of the screen tests.
#include "terminal_run.h"

#include <algorithm>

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

std::string ColourRow(const Screen& s, int row) {
  std::string map;
  for (int col = 1; col <= s.Columns(); ++col) {
    const bool own = s.Fg(row, col) == kDefaultColour && s.Bg(row, col) == kDefaultColour;
    map += !own ? '?' : s.Reverse(row, col) ? 'H' : '.';
  }
  return map;
}

TerminalSetup ShellSetup(TerminalSize size) {
  TerminalSetup setup;
  setup.size = size;
  setup.shellScreen = kShellLine + "\r\n";
  return setup;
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

