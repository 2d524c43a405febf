// Console back end for the real terminal: ANSI output on standard error (or
// the controlling terminal for the full-screen parts), the keyboard in raw
// mode, and the signals that must leave the terminal as it was found.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backends.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keys.h"

namespace {

// Pause after ESC (or inside a sequence) that tells a lone Esc from a key's
// sequence: fast enough to feel instant, slow enough for a remote terminal.
constexpr int kSequencePauseMs = 50;
constexpr size_t kFlushThreshold = 8192;

constexpr char kResetColors[] = "\x1b[0m";
constexpr char kWrapOff[] = "\x1b[?7l";
constexpr char kWrapOnCursorOn[] = "\x1b[?7h\x1b[?25h";

struct TerminalState {
  int screenFd = STDERR_FILENO;      // where the screen is drawn
  bool screenAnsi = false;           // it is a terminal: escape sequences draw
  uint8_t drawnAttr = kStartUpAttr;  // the colours the terminal has now
  std::string pending;               // one frame of screen output, sent in one write
  int ttyFd = -1;                    // the controlling terminal: keyboard, full screen
  bool ttyTried = false;             // its opening was tried (once is enough)
  std::string keyBytes;              // bytes read from the keyboard, not yet decoded
  // Full-screen drawing keeps its own 80 x 25 cursor and sends only what fits
  // the terminal, so a small terminal neither wraps nor scrolls the layout.
  bool fullScreen = false;
  int columns = kScreenColumns;  // the terminal's size, at most 80 x 25
  int rows = kScreenRows;
  int cursorCol = 1;  // the 80 x 25 cursor
  int cursorRow = 1;
  bool cursorSent = false;  // the terminal's cursor stands at cursorCol, cursorRow
  struct termios savedMode;  // the keyboard's mode before raw mode
};
TerminalState term;

// What the signal handlers must restore, so plain values only.
volatile std::sig_atomic_t rawActive = 0;      // savedMode is to be put back
volatile std::sig_atomic_t colorsChanged = 0;  // colours other than the terminal's own
volatile std::sig_atomic_t wrapDisabled = 0;   // auto-wrap off, cursor maybe hidden
volatile std::sig_atomic_t restoreFd = -1;     // where savedMode goes back

void SendCursor() {
  if (term.cursorSent) return;
  const int col = term.cursorCol < term.columns ? term.cursorCol : term.columns;
  const int row = term.cursorRow < term.rows ? term.cursorRow : term.rows;
  term.pending += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  term.cursorSent = col == term.cursorCol && row == term.cursorRow;
}

void FlushScreen() {
  if (term.fullScreen) SendCursor();  // the cursor must stand where keys are typed
  if (term.pending.empty()) return;
  // Taken out first: an interrupt inside the write flushes its "^C" anew.
  std::string frame;
  frame.swap(term.pending);
  // The screen cannot fail the run: a failed write is dropped.
  WriteFully(term.screenFd, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

// Async-signal-safe: called from the SIGTERM and SIGHUP handlers too.
void RestoreTerminal() {
  if (rawActive) {
    tcsetattr(restoreFd, TCSANOW, &term.savedMode);
    rawActive = 0;
  }
  // write(2) directly: this may run inside a signal handler.
  if (colorsChanged) {
    const ssize_t ignored = write(term.screenFd, kResetColors, sizeof kResetColors - 1);
    (void)ignored;
    colorsChanged = 0;
  }
  if (wrapDisabled) {
    const ssize_t ignored = write(term.screenFd, kWrapOnCursorOn, sizeof kWrapOnCursorOn - 1);
    (void)ignored;
    wrapDisabled = 0;
  }
}

void RestoreAtExit() {
  FlushScreen();
  RestoreTerminal();
  RemovePendingOutput();
}

void OnInterrupt(int) { RaiseInterrupt(); }

void OnTermination(int sig) {
  RestoreTerminal();
  RemovePendingOutput();
  signal(sig, SIG_DFL);
  raise(sig);
}

// PC colour numbers are blue = 1, red = 4; ANSI has them the other way round.
int AnsiColor(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void DrawAttr() {
  const uint8_t attr = TextAttr();
  if (!term.screenAnsi || term.drawnAttr == attr) return;
  term.drawnAttr = attr;
  if (attr == kStartUpAttr) {
    term.pending += kResetColors;
    colorsChanged = 0;
    return;
  }
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  term.pending += "\x1b[0;";
  term.pending += std::to_string((fg & 8 ? 90 : 30) + AnsiColor(fg & 7));
  term.pending += ';';
  term.pending += std::to_string(40 + AnsiColor(bg));
  term.pending += 'm';
  colorsChanged = 1;
}

void MeasureTerminal() {
  struct winsize ws;
  if (ioctl(term.screenFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    term.columns = ws.ws_col < kScreenColumns ? ws.ws_col : kScreenColumns;
    term.rows = ws.ws_row < kScreenRows ? ws.ws_row : kScreenRows;
  }
}

// A byte of full-screen text at the 80 x 25 cursor, sent only when the
// terminal has that cell.
void DrawFullScreenByte(uint8_t b) {
  if (b == '\r') {
    term.cursorCol = 1;
  } else if (b == '\n') {
    if (term.cursorRow < kScreenRows) {
      ++term.cursorRow;
    } else {
      // The bottom row: a real line feed, so what follows starts a fresh line.
      SendCursor();
      term.pending += '\n';
      term.cursorSent = true;
      return;
    }
  } else if (b == '\b') {
    if (term.cursorCol > 1) --term.cursorCol;
  } else if (b == '\a') {
    term.pending += '\a';
    return;
  } else {
    if (term.cursorCol <= term.columns && term.cursorRow <= term.rows) {
      SendCursor();
      DrawAttr();
      AppendUtf8(term.pending, Cp437ToUnicode(b));
      // Without wrapping the terminal's cursor stays on its last column.
      term.cursorSent = term.cursorCol < term.columns;
    }
    if (++term.cursorCol > kScreenColumns) {
      term.cursorCol = 1;
      if (term.cursorRow < kScreenRows) ++term.cursorRow;
    }
    if (term.cursorSent) return;
  }
  term.cursorSent = false;
}

bool OpenTty() {
  if (!term.ttyTried) {
    term.ttyTried = true;
    term.ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  return term.ttyFd >= 0;
}

void EnterRawMode() {
  if (rawActive || tcgetattr(term.ttyFd, &term.savedMode) != 0) return;
  struct termios raw = term.savedMode;
  // Keep ISIG so that Ctrl-C still raises SIGINT; without IXON, Ctrl-S reaches
  // the line editor; without ICRNL, Enter arrives as CR as on a PC.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // Suspend and quit would leave the terminal raw; a PC had neither key.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  restoreFd = term.ttyFd;
  rawActive = 1;
  if (tcsetattr(term.ttyFd, TCSANOW, &raw) != 0) rawActive = 0;
}

// One byte from the keyboard: 0-255, -1 after a pause of timeoutMs, -2 at the end.
int ReadTtyByte(int timeoutMs) {
  for (;;) {
    struct pollfd p = {term.ttyFd, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) {
      ActOnInterrupt();
      continue;
    }
    if (r < 0) return -2;
    if (r == 0) return -1;
    unsigned char b;
    const ssize_t n = read(term.ttyFd, &b, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      ActOnInterrupt();
      continue;
    }
    if (n <= 0) return -2;
    return b;
  }
}

void QueueKey(std::string_view sequence) {
  std::vector<KeyCode> codes;
  AppendKeyCodes(sequence, codes);
  QueueKeyCodes(codes);
}

// Reads terminal bytes until they make one key (which may decode to nothing).
void ReadTerminalKey() {
  for (;;) {
    const size_t n = KeySequenceLength(term.keyBytes);
    if (n > 0) {
      QueueKey(std::string_view(term.keyBytes).substr(0, n));
      term.keyBytes.erase(0, n);
      return;
    }
    const int b = ReadTtyByte(term.keyBytes.empty() ? -1 : kSequencePauseMs);
    if (b >= 0) {
      term.keyBytes += static_cast<char>(b);
      continue;
    }
    if (b == -2) MarkKeyboardEnded();
    QueueKey(term.keyBytes);  // a fragment that stopped arriving
    term.keyBytes.clear();
    return;
  }
}

void ClearTerminal() {
  if (!term.screenAnsi) return;
  DrawAttr();
  term.pending += "\x1b[H\x1b[2J";
  if (term.fullScreen) MeasureTerminal();  // the terminal may have been resized
  term.cursorCol = term.cursorRow = 1;
  term.cursorSent = true;
}

void MoveTerminalCursor(int col, int row) {
  if (term.fullScreen) {
    term.cursorCol = col;
    term.cursorRow = row;
    term.cursorSent = false;
  } else if (term.screenAnsi) {
    term.pending += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  }
}

void WriteTerminal(std::string_view text) {
  if (term.fullScreen) {
    for (char c : text) DrawFullScreenByte(static_cast<uint8_t>(c));
  } else {
    DrawAttr();
    term.pending += Cp437ToUtf8(text);
  }
  if (term.pending.size() > kFlushThreshold) FlushScreen();
}

void EnterTerminalFullScreen() {
  if (term.fullScreen) return;
  if (!term.screenAnsi) {
    if (!OpenTty()) return;  // no terminal at all: the text goes out plainly
    FlushScreen();
    term.screenFd = term.ttyFd;
    term.screenAnsi = true;
  }
  term.fullScreen = true;
  MeasureTerminal();
  term.pending += kWrapOff;
  wrapDisabled = 1;
  term.cursorSent = false;
}

// The screen channel's own place: standard error, drawn on when it is a terminal.
void DrawOnStandardError() {
  term.screenFd = STDERR_FILENO;
  term.screenAnsi = isatty(STDERR_FILENO) == 1;
}

// Messages after a full-screen part belong to standard error, wherever the
// part itself was drawn.
void LeaveTerminalFullScreen() {
  if (!term.fullScreen) return;
  if (colorsChanged) term.pending += kResetColors;
  term.pending += kWrapOnCursorOn;
  FlushScreen();
  colorsChanged = 0;
  wrapDisabled = 0;
  term.drawnAttr = kStartUpAttr;
  term.fullScreen = false;
  DrawOnStandardError();
}

int WriteTerminalStandardOutput(std::string_view text) {
  FlushScreen();  // keep the screen and a shared terminal in order
  const std::string bytes = Cp437ToUtf8(text);
  return WriteFully(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void OpenTerminalKeyboard() {
  if (rawActive) return;
  if (OpenTty()) {
    EnterRawMode();
  } else {
    MarkKeyboardEnded();
  }
}

void DiscardTerminalInput() {
  term.keyBytes.clear();
  if (term.ttyFd >= 0) tcflush(term.ttyFd, TCIFLUSH);
}

}  // namespace

void StartTerminalConsole() {
  // A closed standard channel would hand its number to the next file opened,
  // and messages meant for the screen would land in the font. Read-only, so
  // that a write to it still fails as it would have: a listing that cannot
  // reach standard output is no success.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDONLY) != fd) break;
  }
  ResetConsole(BackEnd::Terminal, kStartUpAttr);
  DrawOnStandardError();
  std::atexit(RestoreAtExit);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnInterrupt;  // no SA_RESTART: a waiting key read must wake
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = OnTermination;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A closed pipe or a file-size limit shows as a failed write, not a killed
  // process, so the run can report it and leave every file as it was.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int TerminalServe(const ConsoleRequest& request) {
  switch (request.kind) {
    case ConsoleRequestKind::Clear: ClearTerminal(); break;
    case ConsoleRequestKind::MoveCursor: MoveTerminalCursor(request.col, request.row); break;
    case ConsoleRequestKind::Write: WriteTerminal(request.text); break;
    case ConsoleRequestKind::Flush: FlushScreen(); break;
    case ConsoleRequestKind::EnterFullScreen: EnterTerminalFullScreen(); break;
    case ConsoleRequestKind::LeaveFullScreen: LeaveTerminalFullScreen(); break;
    case ConsoleRequestKind::TerminalAvailable: return OpenTty() ? 1 : 0;
    case ConsoleRequestKind::StandardOutput: return WriteTerminalStandardOutput(request.text);
    case ConsoleRequestKind::OpenKeyboard: OpenTerminalKeyboard(); break;
    case ConsoleRequestKind::NextKey: ReadTerminalKey(); break;
    case ConsoleRequestKind::DiscardInput: DiscardTerminalInput(); break;
    case ConsoleRequestKind::End:
      RestoreAtExit();
      std::exit(request.code);
  }
  return 0;
}
