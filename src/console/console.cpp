// Console text service: terminal back end (ANSI output, raw keyboard on the
// controlling terminal) and memory back end (80 x 25 cells, scripted keys).
#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "console/cp437.h"
#include "console/keys.h"
#include "run/files.h"

namespace {

enum class BackEnd { Terminal, Memory };

// Pause after ESC (or inside a sequence) that tells a lone Esc from a key's
// sequence: fast enough to feel instant, slow enough for a remote terminal.
constexpr int kSequencePauseMs = 50;
constexpr size_t kFlushThreshold = 8192;

BackEnd backEnd = BackEnd::Terminal;
uint8_t currentAttr = kStartUpAttr;
bool outputToStandardOutput = false;

// Terminal back end.
int screenFd = STDERR_FILENO;
bool screenAnsi = false;
uint8_t drawnAttr = kStartUpAttr;  // the colours the terminal has now
std::string pending;               // one frame of screen output
int ttyFd = -1;
bool ttyTried = false;
std::string keyBytes;  // bytes read from the terminal, not yet decoded

// Full-screen drawing keeps its own 80 x 25 cursor and sends only what fits
// the terminal, so a small terminal neither wraps nor scrolls the layout.
bool fullScreen = false;
int terminalColumns = kScreenColumns;
int terminalRows = kScreenRows;
int cursorCol = 1;
int cursorRow = 1;
bool cursorSent = false;  // the terminal's cursor stands at cursorCol, cursorRow

// Read by the signal handlers, so plain values only.
volatile sig_atomic_t interruptFlag = 0;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t colorsChanged = 0;
volatile sig_atomic_t wrapDisabled = 0;
volatile sig_atomic_t restoreFd = -1;
struct termios savedMode;

// Both back ends.
std::deque<KeyCode> keyQueue;
bool keyboardEnded = false;
std::string lastLine;

// Memory back end.
MemoryScreen memory;
std::deque<int> keyScript;

constexpr char kResetColors[] = "\x1b[0m";
constexpr char kWrapOff[] = "\x1b[?7l";
constexpr char kWrapOnCursorOn[] = "\x1b[?7h\x1b[?25h";

void SendCursor() {
  if (cursorSent) return;
  const int col = cursorCol < terminalColumns ? cursorCol : terminalColumns;
  const int row = cursorRow < terminalRows ? cursorRow : terminalRows;
  pending += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  cursorSent = col == cursorCol && row == cursorRow;
}

void FlushScreen() {
  if (fullScreen) SendCursor();  // the cursor must stand where keys are typed
  if (pending.empty()) return;
  // Taken out first: an interrupt inside the write flushes its "^C" anew.
  std::string frame;
  frame.swap(pending);
  // The screen cannot fail the run: a failed write is dropped.
  WriteFully(screenFd, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

// Async-signal-safe: called from the SIGTERM and SIGHUP handlers too.
void RestoreTerminal() {
  if (rawActive) {
    tcsetattr(restoreFd, TCSANOW, &savedMode);
    rawActive = 0;
  }
  // write(2) directly: this may run inside a signal handler.
  if (colorsChanged) {
    const ssize_t ignored = write(screenFd, kResetColors, sizeof kResetColors - 1);
    (void)ignored;
    colorsChanged = 0;
  }
  if (wrapDisabled) {
    const ssize_t ignored = write(screenFd, kWrapOnCursorOn, sizeof kWrapOnCursorOn - 1);
    (void)ignored;
    wrapDisabled = 0;
  }
}

void RestoreAtExit() {
  FlushScreen();
  RestoreTerminal();
  RemovePendingOutput();
}

void OnInterrupt(int) { interruptFlag = 1; }

void OnTermination(int sig) {
  RestoreTerminal();
  RemovePendingOutput();
  signal(sig, SIG_DFL);
  raise(sig);
}

// PC colour numbers are blue = 1, red = 4; ANSI has them the other way round.
int AnsiColor(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void DrawAttr() {
  if (!screenAnsi || drawnAttr == currentAttr) return;
  drawnAttr = currentAttr;
  if (currentAttr == kStartUpAttr) {
    pending += kResetColors;
    colorsChanged = 0;
    return;
  }
  const int fg = currentAttr & 0x0F;
  const int bg = (currentAttr >> 4) & 0x07;
  pending += "\x1b[0;";
  pending += std::to_string((fg & 8 ? 90 : 30) + AnsiColor(fg & 7));
  pending += ';';
  pending += std::to_string(40 + AnsiColor(bg));
  pending += 'm';
  colorsChanged = 1;
}

void MeasureTerminal() {
  struct winsize ws;
  if (ioctl(screenFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    terminalColumns = ws.ws_col < kScreenColumns ? ws.ws_col : kScreenColumns;
    terminalRows = ws.ws_row < kScreenRows ? ws.ws_row : kScreenRows;
  }
}

// A byte of full-screen text at the 80 x 25 cursor, sent only when the
// terminal has that cell.
void DrawFullScreenByte(uint8_t b) {
  if (b == '\r') {
    cursorCol = 1;
  } else if (b == '\n') {
    if (cursorRow < kScreenRows) {
      ++cursorRow;
    } else {
      // The bottom row: a real line feed, so what follows starts a fresh line.
      SendCursor();
      pending += '\n';
      cursorSent = true;
      return;
    }
  } else if (b == '\b') {
    if (cursorCol > 1) --cursorCol;
  } else if (b == '\a') {
    pending += '\a';
    return;
  } else {
    if (cursorCol <= terminalColumns && cursorRow <= terminalRows) {
      SendCursor();
      DrawAttr();
      AppendUtf8(pending, Cp437ToUnicode(b));
      // Without wrapping the terminal's cursor stays on its last column.
      cursorSent = cursorCol < terminalColumns;
    }
    if (++cursorCol > kScreenColumns) {
      cursorCol = 1;
      if (cursorRow < kScreenRows) ++cursorRow;
    }
    if (cursorSent) return;
  }
  cursorSent = false;
}

bool OpenTty() {
  if (!ttyTried) {
    ttyTried = true;
    ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  return ttyFd >= 0;
}

void EnterRawMode() {
  if (rawActive || tcgetattr(ttyFd, &savedMode) != 0) return;
  struct termios raw = savedMode;
  // Keep ISIG so that Ctrl-C still raises SIGINT; without IXON, Ctrl-S reaches
  // the line editor; without ICRNL, Enter arrives as CR as on a PC.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // Suspend and quit would leave the terminal raw; a PC had neither key.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  restoreFd = ttyFd;
  rawActive = 1;
  if (tcsetattr(ttyFd, TCSANOW, &raw) != 0) rawActive = 0;
}

// One byte from the keyboard: 0-255, -1 after a pause of timeoutMs, -2 at the end.
int ReadTtyByte(int timeoutMs) {
  for (;;) {
    struct pollfd p = {ttyFd, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) {
      ActOnInterrupt();
      continue;
    }
    if (r < 0) return -2;
    if (r == 0) return -1;
    unsigned char b;
    const ssize_t n = read(ttyFd, &b, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      ActOnInterrupt();
      continue;
    }
    if (n <= 0) return -2;
    return b;
  }
}

void AppendKey(std::string_view sequence) {
  std::vector<KeyCode> codes;
  AppendKeyCodes(sequence, codes);
  keyQueue.insert(keyQueue.end(), codes.begin(), codes.end());
}

// Reads terminal bytes until they make one key (which may decode to nothing).
void ReadTerminalKey() {
  for (;;) {
    const size_t n = KeySequenceLength(keyBytes);
    if (n > 0) {
      AppendKey(std::string_view(keyBytes).substr(0, n));
      keyBytes.erase(0, n);
      return;
    }
    const int b = ReadTtyByte(keyBytes.empty() ? -1 : kSequencePauseMs);
    if (b >= 0) {
      keyBytes += static_cast<char>(b);
      continue;
    }
    if (b == -2) keyboardEnded = true;
    AppendKey(keyBytes);  // a fragment that stopped arriving
    keyBytes.clear();
    return;
  }
}

void ReadScriptedKey() {
  if (keyScript.empty()) {
    keyboardEnded = true;
    return;
  }
  const int k = keyScript.front();
  keyScript.pop_front();
  if (k == kScriptInterrupt) {
    RaiseInterrupt();
    ActOnInterrupt();
    return;
  }
  keyQueue.push_back({static_cast<uint8_t>(k), false});
  if (k == 0 && !keyScript.empty()) {
    keyQueue.push_back({static_cast<uint8_t>(keyScript.front()), true});
    keyScript.pop_front();
  }
}

// Makes sure a key is queued; false when none will come.
bool FillKeyQueue() {
  ActOnInterrupt();
  if (backEnd == BackEnd::Terminal) {
    FlushScreen();
    OpenKeyboard();
  }
  while (keyQueue.empty() && !keyboardEnded) {
    if (backEnd == BackEnd::Terminal) {
      ReadTerminalKey();
    } else {
      ReadScriptedKey();
    }
  }
  return !keyQueue.empty();
}

void ScrollMemory() {
  for (int r = 1; r < kScreenRows; ++r) {
    std::memcpy(memory.cells[r - 1], memory.cells[r], sizeof memory.cells[r]);
  }
  for (MemoryCell& c : memory.cells[kScreenRows - 1]) c = {' ', currentAttr};
}

void LineFeedMemory() {
  if (memory.row == kScreenRows) {
    ScrollMemory();
  } else {
    ++memory.row;
  }
}

void WriteMemory(std::string_view text) {
  for (char ch : text) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b == '\r') {
      memory.col = 1;
    } else if (b == '\n') {
      LineFeedMemory();
    } else if (b == '\b') {
      if (memory.col > 1) --memory.col;
    } else if (b == '\a') {
      ++memory.bells;
    } else {
      memory.cells[memory.row - 1][memory.col - 1] = {b, currentAttr};
      if (++memory.col > kScreenColumns) {
        memory.col = 1;
        LineFeedMemory();
      }
    }
  }
}

void Append(std::string& line, char c, size_t visibleWidth) {
  line += c;
  if (line.size() <= visibleWidth) WriteText(Channel::ScreenOut, std::string_view(&c, 1));
}

void EraseLast(std::string& line, size_t visibleWidth) {
  if (line.size() <= visibleWidth) WriteText(Channel::ScreenOut, "\b \b");
  line.pop_back();
}

}  // namespace

void StartTerminalConsole() {
  // A closed standard channel would hand its number to the next file opened,
  // and messages meant for the screen would land in the font.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd) break;
  }
  backEnd = BackEnd::Terminal;
  screenFd = STDERR_FILENO;
  screenAnsi = isatty(STDERR_FILENO) == 1;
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

void StartMemoryConsole(uint8_t attr, std::vector<int> keys) {
  backEnd = BackEnd::Memory;
  currentAttr = attr;
  outputToStandardOutput = false;
  interruptFlag = 0;
  keyQueue.clear();
  keyboardEnded = false;
  lastLine.clear();
  keyScript.assign(keys.begin(), keys.end());
  memory.col = memory.row = 1;
  memory.bells = 0;
  memory.standardOutput.clear();
  for (auto& row : memory.cells) {
    for (MemoryCell& c : row) c = {' ', attr};
  }
}

const MemoryScreen& MemoryConsole() { return memory; }

std::string MemoryRowText(int row) {
  std::string s;
  for (const MemoryCell& c : memory.cells[row - 1]) s += static_cast<char>(c.ch);
  return s;
}

uint8_t TextAttr() { return currentAttr; }
void SetTextAttr(uint8_t attr) { currentAttr = attr; }

void ClearScreen() {
  ActOnInterrupt();
  if (backEnd == BackEnd::Memory) {
    for (auto& row : memory.cells) {
      for (MemoryCell& c : row) c = {' ', currentAttr};
    }
    memory.col = memory.row = 1;
  } else if (screenAnsi) {
    DrawAttr();
    pending += "\x1b[H\x1b[2J";
    if (fullScreen) MeasureTerminal();  // the terminal may have been resized
    cursorCol = cursorRow = 1;
    cursorSent = true;
  }
}

void GotoXY(int col, int row) {
  if (col < 1 || col > kScreenColumns || row < 1 || row > kScreenRows) return;
  if (backEnd == BackEnd::Memory) {
    memory.col = col;
    memory.row = row;
  } else if (fullScreen) {
    cursorCol = col;
    cursorRow = row;
    cursorSent = false;
  } else if (screenAnsi) {
    pending += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  }
}

int WriteText(Channel channel, std::string_view text) {
  ActOnInterrupt();
  if (channel == Channel::Output && outputToStandardOutput) return WriteStandardOutput(text);
  if (backEnd == BackEnd::Memory) {
    WriteMemory(text);
    return 0;
  }
  if (fullScreen) {
    for (char c : text) DrawFullScreenByte(static_cast<uint8_t>(c));
  } else {
    DrawAttr();
    pending += Cp437ToUtf8(text);
  }
  if (pending.size() > kFlushThreshold) FlushScreen();
  return 0;
}

int WriteLine(Channel channel, std::string_view text) {
  if (const int err = WriteText(channel, text)) return err;
  return WriteText(channel, "\r\n");
}

void FlushChannel(Channel) {
  if (backEnd == BackEnd::Terminal) FlushScreen();
}

void CloseChannel(Channel channel) { FlushChannel(channel); }

void EnterFullScreen() {
  if (backEnd != BackEnd::Terminal || fullScreen) return;
  if (!screenAnsi) {
    if (!OpenTty()) return;  // no terminal at all: the text goes out plainly
    FlushScreen();
    screenFd = ttyFd;
    screenAnsi = true;
  }
  fullScreen = true;
  MeasureTerminal();
  pending += kWrapOff;
  wrapDisabled = 1;
  cursorSent = false;
}

void AttachOutputToStandardOutput() { outputToStandardOutput = true; }

int WriteStandardOutput(std::string_view text) {
  if (backEnd == BackEnd::Memory) {
    memory.standardOutput += text;
    return 0;
  }
  FlushScreen();  // keep the screen and a shared terminal in order
  const std::string bytes = Cp437ToUtf8(text);
  return WriteFully(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void OpenKeyboard() {
  if (backEnd != BackEnd::Terminal || keyboardEnded || rawActive) return;
  if (OpenTty()) {
    EnterRawMode();
  } else {
    keyboardEnded = true;
  }
}

int ReadKey() {
  if (!FillKeyQueue()) return kKeyEndOfInput;
  const KeyCode k = keyQueue.front();
  keyQueue.pop_front();
  return k.code;
}

bool PeekKey(int& ch, bool& extended) {
  if (!FillKeyQueue()) return false;
  const KeyCode k = keyQueue.front();
  if (!k.scan && k.code == 0 && keyQueue.size() > 1 && keyQueue[1].scan) {
    ch = keyQueue[1].code;
    extended = true;
  } else {
    ch = k.code;
    extended = k.scan;
  }
  return true;
}

std::string ReadLine(size_t visibleWidth) {
  std::string line;
  for (;;) {
    const int k = ReadKey();
    if (k == kKeyEndOfInput) break;
    if (k == 0) {
      ReadKey();  // the scan code of an extended key: ignored
    } else if (k == kKeyEnter) {
      WriteText(Channel::ScreenOut, "\r\n");
      break;
    } else if (k == kKeyBackspace || k == 0x13) {  // Ctrl-S
      if (!line.empty()) EraseLast(line, visibleWidth);
    } else if (k == kKeyEsc || k == 0x01) {  // Ctrl-A
      while (!line.empty()) EraseLast(line, visibleWidth);
    } else if (k == 0x04 || k == 0x06) {  // Ctrl-D one character, Ctrl-F the rest
      do {
        if (line.size() >= lastLine.size() || line.size() >= kLineInputMax) break;
        Append(line, lastLine[line.size()], visibleWidth);
      } while (k == 0x06);
    } else if (k >= 0x20 && line.size() < kLineInputMax) {
      Append(line, static_cast<char>(k), visibleWidth);
    }
  }
  lastLine = line;
  return line;
}

void RaiseInterrupt() { interruptFlag = 1; }

void ActOnInterrupt() {
  if (!interruptFlag) return;
  interruptFlag = 0;
  keyQueue.clear();
  keyBytes.clear();
  if (backEnd == BackEnd::Terminal && ttyFd >= 0) tcflush(ttyFd, TCIFLUSH);
  WriteText(Channel::ScreenOut, "^C\r\n");
  EndProcess(255);
}

void EndProcess(int code) {
  if (backEnd == BackEnd::Memory) {
    RemovePendingOutput();
    throw ProcessEnded{code};
  }
  RestoreAtExit();
  std::exit(code);
}
