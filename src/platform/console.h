// The console text service: an 80 x 25 text screen with a current attribute,
// a PC keyboard, the two text channels, the interrupt key and the process end.
// Two back ends: the real terminal, and an in-memory screen with scripted keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
// The full-screen parts fit a terminal of 24 rows too (the common default),
// and of 23 (tmux's or screen's status line in one of 24): each drops rows it
// can spare.
constexpr int kLeastScreenRows = 23;
constexpr uint8_t kStartUpAttr = 0x07;  // the terminal's own colours
constexpr size_t kLineInputMax = 126;

// What a key read gives when there is no keyboard or its input has ended.
constexpr int kKeyEndOfInput = -1;

enum class Channel { ScreenOut, Output };

// The terminal back end, for the real program (the in-memory one for tests
// is in memory_screen.h).
void StartTerminalConsole();

// Screen. The size is the terminal's own (80 x 25 when there is none); the
// layout stays 80 x 25, and what lies beyond a smaller terminal is not sent.
int ScreenColumns();
int ScreenRows();
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
void ClearScreen();
void GotoXY(int col, int row);
// 0, or the error code of a failed write to standard output (the screen
// itself cannot fail the run).
int WriteText(Channel channel, std::string_view text);
int WriteLine(Channel channel, std::string_view text = {});
// Text from outside (a name from a font, a file name, an argument): every
// control byte, line ends included, is shown as its code page 437 picture.
int WriteOutsideText(Channel channel, std::string_view text);
// From now on every line on the screen channel outside the full-screen parts
// starts with `prefix` (UTF-8 from outside: its controls show as pictures)
// and ends in LF alone, as a Unix tool's messages do; empty: as designed. A
// line that awaits an answer nobody can type is held until it ends, so each
// line still goes out in one write.
void PrefixMessageLines(std::string_view prefix);
void FlushChannel(Channel channel);
void CloseChannel(Channel channel);
// The full-screen parts need a terminal even when standard error is
// redirected; they draw on its alternate screen, which LeaveFullScreen (and
// every end of the process) gives up again, so the shell's screen comes back
// and what is written next goes where standard error goes.
void EnterFullScreen();
void LeaveFullScreen();
// Whether there is a terminal for a full-screen part to draw on and take
// keys from, and if not, why not: the part's message names the cause.
enum class TerminalAnswer {
  Ready,
  NoTerminal,    // no controlling terminal (a batch run)
  CannotDraw,    // TERM names none that can draw (dumb, or unset)
  OtherCharset,  // the locale names a character set other than UTF-8
};
struct TerminalCheck {
  TerminalAnswer answer = TerminalAnswer::Ready;
  std::string name;  // TERM's value (CannotDraw) or the character set (OtherCharset)
};
TerminalCheck TerminalAvailable();
// The character set a locale names when it is not UTF-8, else empty. The
// first of LC_ALL, LC_CTYPE and LANG (null when unset) that is not empty
// counts; a locale that names none (C, POSIX, en_US) counts as UTF-8.
std::string ForeignCharset(const char* lcAll, const char* lcCtype, const char* lang);
// Colours are wanted unless NO_COLOR is set (to anything but nothing).
bool ColorsWanted();

// Output channel redirection, and the process's standard output itself. Both
// writes return 0 or the error code of the failed write.
void AttachOutputToStandardOutput();
int WriteStandardOutput(std::string_view text);
// Text that is UTF-8 already (a machine-readable listing), sent as it is.
int WriteStandardOutputBytes(std::string_view utf8);

// Keyboard. Opening it before a prompt is drawn keeps keys typed early from
// being echoed by the terminal; a key read opens it anyway.
// A change of the window's size, and the terminal taken back after a stop,
// arrive as an extended key with the scan code kScanRedraw (keys.h): the
// full-screen parts then draw everything again, as for Ctrl-L.
void OpenKeyboard();
int ReadKey();
bool PeekKey(int& ch, bool& extended);  // false: no keyboard, or its input ended
// Drops the keys typed but not yet read, the terminal's queue included, so
// keys typed ahead of an answer or a screen's end reach nothing else.
void DiscardTypeAhead();

// Where a line is typed: `width` cells from column col of row. A line longer
// than the field scrolls within it, so the cursor and the last characters
// typed stay in view; the line itself stays whole.
struct LineField {
  int col = 1;
  int row = 1;
  size_t width = kLineInputMax;
};
constexpr uint8_t kMoreLeftMark = 0x11;   // a code page 437 arrow: text hidden to the left
constexpr uint8_t kMoreRightMark = 0x10;  // and to the right

// How a line read ends: Enter or the end of input finished it; the screen
// must be drawn again first (a redraw key or Ctrl-L), after which a call with
// the same line goes on with it; or F3 (Esc 3) asks to leave, as a footer
// promises. F10 (Esc 0) rings the bell: a line is confirmed with Enter.
enum class LineEnd { Entered, Redraw, Leave };
// What the line input does with a key, and the keys it acts on; every
// other key is ignored.
enum class LineAction {
  Type, TypeSpace, End, EraseLast, Clear, TakeOne, TakeRest, Leave, Bell, Redraw
};
const std::vector<KeyRow<LineAction>>& LineKeys();
// Reads a line into `line`, which may hold the start of it from a read cut
// short. A tab is a space.
LineEnd ReadLine(std::string& line, const LineField& field);
// The cells a line being typed shows in its field, starting at the field's
// first column; the cursor stands after them.
std::string LineInView(const std::string& line, size_t width);

// The bell, for a key that cannot act.
void RingBell();

// Interrupt: the signal handler only raises the flag; the service acts on it
// at the next key read or screen write: "^C" and a line end on the shell's
// screen, the terminal given back, the temporary output removed, and the
// process ends as killed by SIGINT (a shell stops a loop only then); the
// in-memory back end ends it with code 255.
void RaiseInterrupt();
void ActOnInterrupt();

[[noreturn]] void EndProcess(int code);
