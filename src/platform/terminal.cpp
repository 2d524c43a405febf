// Console back end for the real terminal: ANSI output on standard error (or
// the controlling terminal for the full-screen parts, on its alternate
// screen), the keyboard in raw mode, and the signals that must leave the
// terminal as it was found: the end of the process, a stop and its
// continuation, a change of the window's size.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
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

// The longest pause inside one key's bytes (after ESC, inside a sequence or a
// character), as ncurses programs wait: a slow link never turns an arrow into
// Esc and text. ESCDELAY (milliseconds) overrides it, as it does for them.
constexpr int kSequencePauseMs = 150;
constexpr long kLongestPauseMs = 10000;
constexpr size_t kFlushThreshold = 8192;

constexpr char kResetColors[] = "\x1b[0m";
constexpr char kReverseVideo[] = "\x1b[0;7m";
// The alternate screen (saving the cursor) with auto-wrap off, and back. The
// keypad in numeric mode: in application mode its 8 sends what a VT100's F10
// does. A terminal that keeps no alternate screen (GNU screen as it comes)
// leaves the picture standing and the cursor where it was, so the cursor
// first goes to the start of the picture's last row (row 25, or the last the
// terminal has: it stops there) and one row down, in the terminal's own
// colours, and the shell's lines come below the picture, not inside its
// frame. One with an alternate screen puts its own cursor back.
constexpr char kTakeScreen[] = "\x1b[?1049h\x1b[?7l\x1b>";
constexpr char kGiveScreen[] = "\x1b[0m\x1b[25;1H\n\x1b[?7h\x1b[?25h\x1b[?1049l";
// The start-up attribute is the terminal's own colours, and its reverse the
// terminal's reverse video, so the shipped colours suit every theme.
constexpr uint8_t kReversedStartUpAttr = 0x70;
constexpr uint8_t kUnknownAttr = 0xFF;  // no attribute has bit 7 set

// What ReadTtyByte gives besides a byte.
constexpr int kNoByteYet = -1;  // the pause passed
constexpr int kInputEnded = -2;
constexpr int kRedrawDue = -3;   // the window changed
constexpr int kResumedDue = -4;  // the terminal was taken back after a stop

struct TerminalState {
  int screenFd = STDERR_FILENO;      // where the screen is drawn
  bool screenAnsi = false;           // it is a terminal that draws escape sequences
  bool errorAnsi = false;            // standard error is one (the screen outside full screen)
  bool termCanDraw = false;          // TERM names a terminal that can (not dumb, not unset)
  uint8_t drawnAttr = kStartUpAttr;  // the colours the terminal has now
  std::string pending;               // one frame of screen output, sent in one write
  int ttyFd = -1;                    // the controlling terminal: keyboard, full screen
  bool ttyTried = false;             // its opening was tried (once is enough)
  std::string keyBytes;              // bytes read from the keyboard, not yet decoded
  int sequencePauseMs = kSequencePauseMs;  // the longest pause inside one key
  long crAtMs = -1;                  // when a CR ended the bytes read, for a LF after it
  // Full-screen drawing keeps its own 80 x 25 cursor and sends only what fits
  // the terminal, so a small terminal neither wraps nor scrolls the layout.
  bool fullScreen = false;
  int columns = kScreenColumns;  // the terminal's size, at most 80 x 25
  int rows = kScreenRows;
  int cursorCol = 1;  // the 80 x 25 cursor
  int cursorRow = 1;
  bool cursorSent = false;   // the terminal's cursor stands at cursorCol, cursorRow
  struct termios savedMode;  // the keyboard's mode before raw mode
  struct termios rawMode;    // raw mode, to take the keyboard again after a stop
  int wakeRead = -1;         // a pipe the signal handlers write a byte into, so a
  int wakeWrite = -1;        //   waiting key read wakes for them
};
TerminalState term;

// What the signal handlers read and change, so plain values only.
volatile std::sig_atomic_t rawActive = 0;      // the keyboard is in raw mode
volatile std::sig_atomic_t colorsChanged = 0;  // colours other than the terminal's own
volatile std::sig_atomic_t screenTaken = 0;    // the alternate screen, without auto-wrap
volatile std::sig_atomic_t restoreFd = -1;     // the keyboard's descriptor
volatile std::sig_atomic_t drawFd = STDERR_FILENO;  // the screen's descriptor
volatile std::sig_atomic_t givenBack = 0;      // a stop gave back what the flags say
volatile std::sig_atomic_t redrawDue = 0;      // the screen must be drawn again
volatile std::sig_atomic_t resumedDue = 0;     //   because the process was continued

// write(2) directly: this may run inside a signal handler.
void SendNow(const char* bytes, size_t size) {
  const ssize_t ignored = write(drawFd, bytes, size);
  (void)ignored;
}

void WakeKeyRead() {
  if (term.wakeWrite < 0) return;
  const char b = 0;
  const ssize_t ignored = write(term.wakeWrite, &b, 1);  // a full pipe wakes anyway
  (void)ignored;
}

// Async-signal-safe: the terminal as it was found. The flags stay as they
// are, so that TakeTerminalAgain knows what to take.
void ReturnTerminal() {
  if (screenTaken) {
    SendNow(kGiveScreen, sizeof kGiveScreen - 1);
  } else if (colorsChanged) {
    SendNow(kResetColors, sizeof kResetColors - 1);
  }
  if (rawActive) tcsetattr(restoreFd, TCSADRAIN, &term.savedMode);
}

// Async-signal-safe: for good, at the end of the process.
void GiveTerminalBack() {
  ReturnTerminal();
  screenTaken = 0;
  colorsChanged = 0;
  rawActive = 0;
}

// Async-signal-safe: after a stop, what the program had before it.
void TakeTerminalAgain() {
  if (!givenBack) return;
  givenBack = 0;
  if (rawActive) tcsetattr(restoreFd, TCSADRAIN, &term.rawMode);
  if (screenTaken) SendNow(kTakeScreen, sizeof kTakeScreen - 1);
  resumedDue = 1;
  WakeKeyRead();
}

void FlushScreen();

void RestoreAtExit() {
  FlushScreen();
  GiveTerminalBack();
  RemovePendingOutput();
}

void OnInterrupt(int) {
  const int saved = errno;
  RaiseInterrupt();
  WakeKeyRead();
  errno = saved;
}

// Every signal whose default action ends the process, from outside it: the
// named temporary file goes first and the terminal comes back. The faults of
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, and
// abort's SIGABRT) stay the kernel's: memory that faulted is not trusted to
// name the file to remove, and debuggers and sanitizers read those signals.
// SIGPIPE and SIGXFSZ are ignored, so that they show as failed writes.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Ends the process by the signal itself, its default action (a core dump
// for SIGQUIT and SIGXCPU), once the signal is unblocked as the handler returns.
void OnTermination(int sig) {
  GiveTerminalBack();
  RemovePendingOutput();
  signal(sig, SIG_DFL);
  raise(sig);
}

// A stop (Ctrl-Z, or kill -TSTP): the terminal goes back to the shell first,
// and comes back when the process continues. A process group without a shell
// to continue it is not stopped by the kernel.
void OnStop(int sig) {
  const int saved = errno;
  ReturnTerminal();
  givenBack = 1;
  struct sigaction own, dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, &own);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(sig);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(sig, &own, nullptr);
  TakeTerminalAgain();
  errno = saved;
}

// After a stop that could not be caught (SIGSTOP) the shell may have put the
// keyboard back into its own mode, and drawn over the screen.
void OnContinue(int) {
  const int saved = errno;
  if (!givenBack) {
    if (rawActive) tcsetattr(restoreFd, TCSADRAIN, &term.rawMode);
    resumedDue = 1;
    WakeKeyRead();
  }
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  redrawDue = 1;
  WakeKeyRead();
  errno = saved;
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
  colorsChanged = 1;
  if (attr == kReversedStartUpAttr) {
    term.pending += kReverseVideo;
    return;
  }
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  term.pending += "\x1b[0;";
  term.pending += std::to_string((fg & 8 ? 90 : 30) + AnsiColor(fg & 7));
  term.pending += ';';
  term.pending += std::to_string(40 + AnsiColor(bg));
  term.pending += 'm';
}

void AddCursorMove(int col, int row) {
  term.pending += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

void SendCursor() {
  if (term.cursorSent) return;
  const int col = term.cursorCol < term.columns ? term.cursorCol : term.columns;
  const int row = term.cursorRow < term.rows ? term.cursorRow : term.rows;
  AddCursorMove(col, row);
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

void MeasureTerminal() {
  struct winsize ws;
  const int fd = term.fullScreen || term.ttyFd < 0 ? term.screenFd : term.ttyFd;
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  SetScreenSize(ws.ws_col, ws.ws_row);
  term.columns = ws.ws_col < kScreenColumns ? ws.ws_col : kScreenColumns;
  term.rows = ws.ws_row < kScreenRows ? ws.ws_row : kScreenRows;
}

// A byte of full-screen text at the 80 x 25 cursor, sent only when the
// terminal has that cell. Text from outside shows every byte as a character.
void DrawFullScreenByte(uint8_t b, bool outside) {
  if (outside) {
    // Only the cell itself matters below.
  } else if (b == '\r') {
    term.cursorCol = 1;
    term.cursorSent = false;
    return;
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
    term.cursorSent = false;
    return;
  } else if (b == '\b') {
    if (term.cursorCol > 1) --term.cursorCol;
    term.cursorSent = false;
    return;
  } else if (b == '\a') {
    term.pending += '\a';
    return;
  }
  if (term.cursorCol <= term.columns && term.cursorRow <= term.rows) {
    SendCursor();
    DrawAttr();
    AppendUtf8(term.pending, Cp437ToUnicode(b));
    // Without wrapping the terminal's cursor stays on its last column.
    term.cursorSent = term.cursorCol < term.columns;
  } else {
    term.cursorSent = false;
  }
  if (++term.cursorCol > kScreenColumns) {
    term.cursorCol = 1;
    if (term.cursorRow < kScreenRows) ++term.cursorRow;
    term.cursorSent = false;
  }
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
  // A PC had no quit key; the terminal's own suspend key (Ctrl-Z) stays, as
  // in less and vim.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  term.rawMode = raw;
  restoreFd = term.ttyFd;
  rawActive = 1;
  if (tcsetattr(term.ttyFd, TCSANOW, &raw) != 0) rawActive = 0;
}

void DrainWakePipe() {
  char bytes[64];
  while (read(term.wakeRead, bytes, sizeof bytes) > 0) {
  }
}

long NowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The keyboard's bytes that have arrived, appended to keyBytes; or, when none
// came within timeoutMs (-1: wait for good), kNoByteYet, kInputEnded,
// kRedrawDue or kResumedDue. A line feed that follows a CR already taken for
// Enter is the rest of a pasted CR LF, and is dropped.
int ReadTtyBytes(int timeoutMs) {
  for (;;) {
    ActOnInterrupt();
    if (resumedDue || redrawDue) {
      const int due = resumedDue ? kResumedDue : kRedrawDue;
      resumedDue = redrawDue = 0;
      MeasureTerminal();
      term.drawnAttr = kUnknownAttr;  // a stop reset the colours
      term.cursorSent = false;
      return due;
    }
    struct pollfd p[2] = {{term.ttyFd, POLLIN, 0}, {term.wakeRead, POLLIN, 0}};
    const int r = poll(p, 2, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return kInputEnded;
    if (r == 0) return kNoByteYet;
    if (p[1].revents != 0) {
      DrainWakePipe();
      continue;
    }
    char bytes[256];
    const ssize_t n = read(term.ttyFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return kInputEnded;
    std::string_view got(bytes, static_cast<size_t>(n));
    if (term.crAtMs >= 0 && got[0] == '\n' && NowMs() - term.crAtMs <= term.sequencePauseMs) {
      got.remove_prefix(1);
    }
    term.crAtMs = -1;
    term.keyBytes += got;
    if (!term.keyBytes.empty()) return 0;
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
      if (n == term.keyBytes.size() && term.keyBytes.back() == '\r') term.crAtMs = NowMs();
      term.keyBytes.erase(0, n);
      return;
    }
    // A sequence, Esc and a digit, or a character may still come in parts.
    const int got = ReadTtyBytes(term.keyBytes.empty() ? -1 : term.sequencePauseMs);
    if (got == 0) continue;
    if (got == kRedrawDue || got == kResumedDue) {
      // Bytes of a key still arriving wait for the next read.
      QueueKeyCodes({{0, false}, {got == kResumedDue ? kScanResumed : kScanRedraw, true}});
      return;
    }
    if (got == kInputEnded) MarkKeyboardEnded();
    QueueKey(term.keyBytes);  // a fragment that stopped arriving
    term.keyBytes.clear();
    return;
  }
}

void ClearTerminal() {
  if (!term.screenAnsi) return;
  DrawAttr();
  term.pending += "\x1b[H\x1b[2J";
  term.cursorCol = term.cursorRow = 1;
  term.cursorSent = true;
}

void MoveTerminalCursor(int col, int row) {
  if (term.fullScreen) {
    term.cursorCol = col;
    term.cursorRow = row;
    term.cursorSent = false;
  } else if (term.screenAnsi) {
    AddCursorMove(col, row);
  }
}

// The UTF-8 a request's text goes out as.
std::string BytesOf(const ConsoleRequest& request) {
  if (request.utf8) return std::string(request.text);
  return request.outside ? Cp437PicturesToUtf8(request.text) : Cp437ToUtf8(request.text);
}

void WriteTerminal(const ConsoleRequest& request) {
  if (term.fullScreen) {
    for (char c : request.text) DrawFullScreenByte(static_cast<uint8_t>(c), request.outside);
  } else {
    DrawAttr();
    term.pending += BytesOf(request);
  }
  if (term.pending.size() > kFlushThreshold) FlushScreen();
}

void EnterTerminalFullScreen() {
  if (term.fullScreen) return;
  if (!term.screenAnsi) {
    // A dumb terminal cannot draw a screen either: the text goes out plainly.
    if (!term.termCanDraw || !OpenTty()) return;
    FlushScreen();
    term.screenFd = term.ttyFd;
    drawFd = term.ttyFd;
    term.screenAnsi = true;
  }
  FlushScreen();
  term.fullScreen = true;
  MeasureTerminal();
  term.pending += kTakeScreen;  // the colours in force stay in force
  screenTaken = 1;
  term.cursorSent = false;
}

// The screen channel's own place: standard error, drawn on when it is a
// terminal that can draw.
void DrawOnStandardError() {
  term.screenFd = STDERR_FILENO;
  drawFd = STDERR_FILENO;
  term.screenAnsi = term.errorAnsi;
}

// The shell's screen back, with its cursor; what is written next (a message,
// "^C") goes to standard error, in the terminal's own colours.
void LeaveTerminalFullScreen() {
  if (!term.fullScreen) return;
  FlushScreen();
  term.fullScreen = false;
  term.pending += kGiveScreen;
  FlushScreen();
  screenTaken = 0;
  colorsChanged = 0;
  term.drawnAttr = kStartUpAttr;
  DrawOnStandardError();
}

int WriteTerminalStandardOutput(const ConsoleRequest& request) {
  // Standard output is never part of a full screen, and keeps its order with
  // the screen on a shared terminal.
  LeaveTerminalFullScreen();
  FlushScreen();
  const std::string bytes = BytesOf(request);
  return WriteFully(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void OpenTerminalKeyboard() {
  if (rawActive) return;
  // Made only here, where keys are awaited: a batch run waits for none.
  int wake[2];
  if (term.wakeRead < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    term.wakeRead = wake[0];
    term.wakeWrite = wake[1];
  }
  if (OpenTty()) {
    EnterRawMode();
  } else {
    MarkKeyboardEnded();
  }
}

void DiscardTerminalInput() {
  term.keyBytes.clear();
  term.crAtMs = -1;
  if (term.ttyFd >= 0) tcflush(term.ttyFd, TCIFLUSH);
}

[[noreturn]] void EndByInterrupt() {
  RestoreAtExit();
  // Ended by the signal itself, as a shell needs to see to stop a loop.
  signal(SIGINT, SIG_DFL);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  raise(SIGINT);
  std::exit(255);
}

int SequencePause() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return kSequencePauseMs;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || ms < 0) return kSequencePauseMs;
  return static_cast<int>(ms < kLongestPauseMs ? ms : kLongestPauseMs);
}

bool TermCanDraw() {
  const char* name = std::getenv("TERM");
  return name != nullptr && *name != '\0' && std::strcmp(name, "dumb") != 0;
}

// Keys need the controlling terminal, a screen needs a TERM that can draw,
// and the box drawing needs UTF-8: on a Latin-1 terminal it is garbage.
TerminalAnswer CheckTerminal(std::string& name) {
  if (!OpenTty()) return TerminalAnswer::NoTerminal;
  if (!term.termCanDraw) {
    const char* value = std::getenv("TERM");
    name = value != nullptr ? value : "";
    return TerminalAnswer::CannotDraw;
  }
  name = ForeignCharset(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  return name.empty() ? TerminalAnswer::Ready : TerminalAnswer::OtherCharset;
}

// A signal ignored at start stays ignored: nohup, or a background job that
// the terminal's Ctrl-C and stops are not meant for. One call sets the
// handler and reads what was there; the signals are blocked meanwhile (see
// StartTerminalConsole), so none meets the handler before an ignored one is
// put back, and putting SIG_IGN back discards one that came.
void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa, before;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;  // no SA_RESTART: a waiting call must wake
  if (sigaction(sig, &sa, &before) == 0 && before.sa_handler == SIG_IGN) {
    sigaction(sig, &before, nullptr);
  }
}

}  // namespace

void StartTerminalConsole() {
  // A closed standard channel would hand its number to the next file opened,
  // and messages meant for the screen would land in the font. Read-only, so
  // that a write to it still fails as it would have: a listing that cannot
  // reach standard output is no success.
  // One poll tells of all three (a closed one shows POLLNVAL).
  struct pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool polled = poll(standard, 3, 0) >= 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    const bool closed = polled ? (standard[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) < 0;
    if (closed && open("/dev/null", O_RDONLY) != fd) break;
  }
  ResetConsole(BackEnd::Terminal, kStartUpAttr);
  term.termCanDraw = TermCanDraw();
  term.sequencePauseMs = SequencePause();
  term.errorAnsi = term.termCanDraw && isatty(STDERR_FILENO) == 1;
  DrawOnStandardError();
  std::atexit(RestoreAtExit);
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  Handle(SIGINT, OnInterrupt);
  for (const int sig : kEndingSignals) Handle(sig, OnTermination);
  // The real-time signals too: their default ends the process. SIGRTMIN
  // already leaves out those the C library keeps for itself.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, OnTermination);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);
  // A closed pipe or a file-size limit shows as a failed write, not a killed
  // process, so the run can report it and leave every file as it was.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

int TerminalServe(const ConsoleRequest& request) {
  switch (request.kind) {
    case ConsoleRequestKind::Clear: ClearTerminal(); break;
    case ConsoleRequestKind::MoveCursor: MoveTerminalCursor(request.col, request.row); break;
    case ConsoleRequestKind::Write: WriteTerminal(request); break;
    case ConsoleRequestKind::Flush: FlushScreen(); break;
    case ConsoleRequestKind::EnterFullScreen: EnterTerminalFullScreen(); break;
    case ConsoleRequestKind::LeaveFullScreen: LeaveTerminalFullScreen(); break;
    case ConsoleRequestKind::TerminalAvailable: {
      std::string name;
      const TerminalAnswer answer = CheckTerminal(name);
      if (request.reply != nullptr) *request.reply = name;
      return static_cast<int>(answer);
    }
    case ConsoleRequestKind::StandardOutput:
      return WriteTerminalStandardOutput(request);
    case ConsoleRequestKind::OpenKeyboard: OpenTerminalKeyboard(); break;
    case ConsoleRequestKind::NextKey: ReadTerminalKey(); break;
    case ConsoleRequestKind::DiscardInput: DiscardTerminalInput(); break;
    case ConsoleRequestKind::End:
      RestoreAtExit();
      std::exit(request.code);
    case ConsoleRequestKind::EndByInterrupt: EndByInterrupt();
  }
  return 0;
}
