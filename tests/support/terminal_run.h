// The built program on a pseudo-terminal whose output a terminal emulator
// (libvterm) reads back: the keys a terminal sends, the run itself, and what
// the screen tests ask of the screen it leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "process_support.h"
#include "test_keys.h"
#include "vterm_screen.h"

// Columns a UTF-8 text takes: one per character.
size_t Width(const std::string& utf8);
// The first `columns` characters, without trailing blanks: what a narrower
// terminal can show of a row.
std::string Clip(const std::string& utf8, size_t columns);

// One character a cell: '.' the terminal's own colours, 'H' the highlight as
// shipped (the terminal's reverse video in its own colours), '?' anything
// else.
std::string ColourRow(const Screen& s, int row);
std::string ColourDump(const Screen& s);
// The expected colours of a row: highlighted from column `from`, `count` cells.
std::string Highlighted(int columns, int from, size_t count);

// The text between the bars of the banner's notice line; empty if there is none.
std::string BannerNotice(const std::string& line);

// How a terminal run is set up besides its arguments.
struct TerminalSetup {
  TerminalSize size;
  std::vector<std::string> environment;  // as PtySession takes it
  std::string binary = GLYPHTAG_BINARY;
  // What the shell's screen holds before the program starts (its prompt and
  // the command, say); the program's output follows it.
  std::string shellScreen;
  bool alternateScreen = true;  // false: as GNU screen as it comes
};

// The command line as the shell's screen of ShellSetup() shows it.
inline const std::string kShellLine = "$ glyphtag";
TerminalSetup ShellSetup(TerminalSize size = {});

// glyphtag on a pseudo-terminal whose output a terminal emulator of the same
// size interprets; answers the emulator gives go back to the program.
class TerminalRun {
 public:
  TerminalRun(const std::vector<std::string>& args, const std::string& cwd, TerminalSize size = {})
      : session_(args, cwd, GLYPHTAG_BINARY, {}, size), screen_(size.rows, size.columns) {}
  TerminalRun(const std::vector<std::string>& args, const std::string& cwd,
              const TerminalSetup& setup)
      : session_(args, cwd, setup.binary, {}, setup.size, setup.environment),
        screen_(setup.size.rows, setup.size.columns, setup.alternateScreen) {
    screen_.Feed(setup.shellScreen);
  }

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

  // The window dragged to another size: the emulator takes it with what has
  // been read so far, then the program is told.
  void Resize(TerminalSize size) {
    Sync();
    screen_.Resize(size.rows, size.columns);
    session_.Resize(size);
  }

  ExitStatus Finish() {
    const ExitStatus status = session_.WaitExit();
    Sync();
    return status;
  }

  // The maker's notice, as the banner that starts a run shows it.
  std::string Notice() const {
    const std::string& out = session_.Output();
    size_t start = out.find("\xe2\x95\x94");  // the banner's first corner
    if (start == std::string::npos) return "(no banner)";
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

// No report of a sanitizer in what the run wrote.
testing::AssertionResult NoSanitizerReport(const std::string& output);
// The keyboard mode as found, the cursor shown, and what comes next (a shell
// prompt, say) in the terminal's own colours, wrapping at the right edge.
void ExpectTerminalHandedBack(TerminalRun& run);
// Empty when the screen is cleared, in the terminal's colours, cursor home.
std::string ClearedDifferences(const Screen& s);
