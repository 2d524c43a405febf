// Console text service, the face: the current attribute, the channels, the
// key queue, line input and the interrupt; every request goes to the back end
// chosen at start.
#include "platform/console.h"

#include <csignal>
#include <cstdlib>
#include <deque>

#include "platform/backends.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

struct ConsoleState {
  BackEnd backEnd = BackEnd::Terminal;  // who serves the requests
  uint8_t attr = kStartUpAttr;          // the attribute text is written in
  uint8_t startAttr = kStartUpAttr;     // the one at start: the terminal's own colours
  bool outputToStandardOutput = false;  // Output redirected (list mode)
  std::deque<KeyCode> keyQueue;         // decoded keys not yet read
  bool keyboardEnded = false;           // no key will come any more
  std::string lastLine;                 // the previous line read, for Ctrl-D and Ctrl-F
  int columns = kScreenColumns;         // the terminal's size, as last measured
  int rows = kScreenRows;
  bool fullScreen = false;              // a full-screen part has the screen
  std::string messagePrefix;            // UTF-8, safe to show; empty: lines as designed
  bool midLine = false;                 // a prefixed line has begun and not ended
};
ConsoleState console;

// Set by the signal handler, so a plain value.
volatile std::sig_atomic_t interruptFlag = 0;

// The one back-end switch.
int Serve(const ConsoleRequest& request) {
  switch (console.backEnd) {
    case BackEnd::Terminal: return TerminalServe(request);
    case BackEnd::Memory: return MemoryServe(request);
  }
  return 0;
}

int Serve(ConsoleRequestKind kind) { return Serve(ConsoleRequest{kind, {}}); }

// Makes sure a key is queued; false when none will come.
bool FillKeyQueue() {
  ActOnInterrupt();
  FlushChannel(Channel::ScreenOut);
  OpenKeyboard();
  while (console.keyQueue.empty() && !console.keyboardEnded) Serve(ConsoleRequestKind::NextKey);
  return !console.keyQueue.empty();
}

// The prefix where a line starts, and LF for the program's CR LF; a line
// end in text from outside is a picture, not a line end.
void WriteMessageText(std::string_view text, bool outside) {
  while (!text.empty()) {
    const size_t end = outside ? std::string_view::npos : text.find("\r\n");
    if (!console.midLine) {
      ConsoleRequest prefix{ConsoleRequestKind::Write, console.messagePrefix};
      prefix.utf8 = true;
      Serve(prefix);
      console.midLine = true;
    }
    ConsoleRequest part{ConsoleRequestKind::Write, text.substr(0, end)};
    part.outside = outside;
    Serve(part);
    if (end == std::string_view::npos) break;
    Serve(ConsoleRequest{ConsoleRequestKind::Write, "\n"});
    console.midLine = false;
    text.remove_prefix(end + 2);
  }
}

int WriteAny(Channel channel, std::string_view text, bool outside) {
  ActOnInterrupt();
  ConsoleRequest request{ConsoleRequestKind::Write, text};
  request.outside = outside;
  if (channel == Channel::Output && console.outputToStandardOutput) {
    request.kind = ConsoleRequestKind::StandardOutput;
  } else if (!console.messagePrefix.empty() && !console.fullScreen) {
    WriteMessageText(text, outside);
    return 0;
  }
  return Serve(request);
}

// The whole field drawn again: a line that does not fit scrolls.
void ShowLine(const std::string& line, const LineField& field) {
  GotoXY(field.col, field.row);
  WriteText(Channel::ScreenOut, std::string(field.width, ' '));
  GotoXY(field.col, field.row);
  WriteOutsideText(Channel::ScreenOut, LineInView(line, field.width));
}

// While the line fits its field, only the new character is echoed.
void Append(std::string& line, char c, const LineField& field) {
  line += c;
  if (line.size() < field.width) {
    WriteOutsideText(Channel::ScreenOut, std::string_view(&c, 1));
  } else {
    ShowLine(line, field);
  }
}

void EraseLast(std::string& line, const LineField& field) {
  const bool fitted = line.size() < field.width;
  line.pop_back();
  if (fitted) {
    WriteText(Channel::ScreenOut, "\b \b");
  } else {
    ShowLine(line, field);
  }
}

}  // namespace

void ResetConsole(BackEnd backEnd, uint8_t attr) {
  console = ConsoleState();
  console.backEnd = backEnd;
  console.attr = attr;
  console.startAttr = attr;
  interruptFlag = 0;
}

void QueueKeyCodes(const std::vector<KeyCode>& codes) {
  console.keyQueue.insert(console.keyQueue.end(), codes.begin(), codes.end());
}

void MarkKeyboardEnded() { console.keyboardEnded = true; }
bool KeyboardEnded() { return console.keyboardEnded; }

void SetScreenSize(int columns, int rows) {
  console.columns = columns;
  console.rows = rows;
}

int ScreenColumns() { return console.columns; }
int ScreenRows() { return console.rows; }
uint8_t TextAttr() { return console.attr; }
void SetTextAttr(uint8_t attr) { console.attr = attr; }

void ClearScreen() {
  ActOnInterrupt();
  Serve(ConsoleRequestKind::Clear);
}

void GotoXY(int col, int row) {
  if (col < 1 || col > kScreenColumns || row < 1 || row > kScreenRows) return;
  Serve(ConsoleRequest{ConsoleRequestKind::MoveCursor, {}, col, row});
}

int WriteText(Channel channel, std::string_view text) { return WriteAny(channel, text, false); }

int WriteOutsideText(Channel channel, std::string_view text) {
  return WriteAny(channel, text, true);
}

int WriteLine(Channel channel, std::string_view text) {
  if (const int err = WriteText(channel, text)) return err;
  return WriteText(channel, "\r\n");
}

void PrefixMessageLines(std::string_view prefix) { console.messagePrefix = ShownUtf8(prefix); }

void FlushChannel(Channel) {
  // A question nobody can answer goes out with its answer, in one write.
  if (console.midLine && console.keyboardEnded) return;
  Serve(ConsoleRequestKind::Flush);
}

void CloseChannel(Channel channel) { FlushChannel(channel); }

void EnterFullScreen() {
  // Keys that arrive before a screen's first frame were not meant for it.
  DiscardTypeAhead();
  console.fullScreen = true;
  Serve(ConsoleRequestKind::EnterFullScreen);
}

void LeaveFullScreen() {
  console.fullScreen = false;
  Serve(ConsoleRequestKind::LeaveFullScreen);
}

bool ColorsWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

TerminalCheck TerminalAvailable() {
  TerminalCheck check;
  ConsoleRequest request{ConsoleRequestKind::TerminalAvailable, {}};
  request.reply = &check.name;
  check.answer = static_cast<TerminalAnswer>(Serve(request));
  return check;
}

// A locale is lang_COUNTRY.CODESET@modifier; "UTF-8", "utf8" and "UTF_8"
// are one name.
std::string ForeignCharset(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string_view locale;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  locale = locale.substr(0, locale.find('@'));
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view codeset = locale.substr(dot + 1);
  std::string folded;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (folded.empty() || folded == "utf8") return {};
  return std::string(codeset);
}

void AttachOutputToStandardOutput() { console.outputToStandardOutput = true; }

int WriteStandardOutput(std::string_view text) {
  return Serve(ConsoleRequest{ConsoleRequestKind::StandardOutput, text});
}

int WriteStandardOutputBytes(std::string_view utf8) {
  ConsoleRequest request{ConsoleRequestKind::StandardOutput, utf8};
  request.utf8 = true;
  return Serve(request);
}

void OpenKeyboard() {
  if (!console.keyboardEnded) Serve(ConsoleRequestKind::OpenKeyboard);
}

int ReadKey() {
  if (!FillKeyQueue()) return kKeyEndOfInput;
  const KeyCode k = console.keyQueue.front();
  console.keyQueue.pop_front();
  return k.picture ? k.code | kKeyPicture : k.code;
}

bool PeekKey(int& ch, bool& extended) {
  if (!FillKeyQueue()) return false;
  const std::deque<KeyCode>& queue = console.keyQueue;
  const KeyCode k = queue.front();
  if (!k.scan && k.code == 0 && queue.size() > 1 && queue[1].scan) {
    ch = queue[1].code;
    extended = true;
  } else {
    ch = k.picture ? k.code | kKeyPicture : k.code;
    extended = k.scan;
  }
  return true;
}

void DiscardTypeAhead() {
  console.keyQueue.clear();
  Serve(ConsoleRequestKind::DiscardInput);
}

std::string LineInView(const std::string& line, size_t width) {
  if (width < 2 || line.size() < width) return line;
  return static_cast<char>(kMoreLeftMark) + line.substr(line.size() - (width - 2));
}

const std::vector<KeyRow<LineAction>>& LineKeys() {
  static const std::vector<KeyRow<LineAction>> keys = WithRedrawKeys<LineAction>(
      {
          // Typed text, a control's picture included; a tab keeps a pasted
          // name's words apart.
          {false, 0x20, 0xFF | kKeyPicture, LineAction::Type, nullptr},
          {false, '\t', '\t', LineAction::TypeSpace, nullptr},
          {false, kKeyEnter, kKeyEnter, LineAction::End, "Enter"},
          {false, kKeyBackspace, kKeyBackspace, LineAction::EraseLast, "Backspace"},
          {false, kKeyCtrlS, kKeyCtrlS, LineAction::EraseLast, "Ctrl-S"},
          {false, kKeyEsc, kKeyEsc, LineAction::Clear, "Esc"},
          {false, kKeyCtrlA, kKeyCtrlA, LineAction::Clear, "Ctrl-A"},
          {false, kKeyCtrlD, kKeyCtrlD, LineAction::TakeOne, "Ctrl-D"},
          {false, kKeyCtrlF, kKeyCtrlF, LineAction::TakeRest, "Ctrl-F"},
          {true, kScanF3, kScanF3, LineAction::Leave, "F3"},
          {true, kScanF10, kScanF10, LineAction::Bell, "F10"},
          {true, kScanRefused, kScanRefused, LineAction::Bell, nullptr},
      },
      LineAction::Redraw);
  return keys;
}

LineEnd ReadLine(std::string& line, const LineField& field) {
  const std::string& last = console.lastLine;
  for (;;) {
    int k = ReadKey();
    if (k == kKeyEndOfInput) break;
    const bool extended = k == 0;
    if (extended) k = ReadKey();
    const KeyRow<LineAction>* row = FindKeyRow(LineKeys(), k, extended);
    if (row == nullptr) continue;  // other extended keys and controls are ignored
    switch (row->action) {
      case LineAction::Redraw: return LineEnd::Redraw;
      case LineAction::Leave: return LineEnd::Leave;
      case LineAction::Bell: RingBell(); break;
      case LineAction::End: {
        WriteText(Channel::ScreenOut, "\r\n");
        console.lastLine = line;
        return LineEnd::Entered;
      }
      case LineAction::EraseLast:
        if (!line.empty()) EraseLast(line, field);
        break;
      case LineAction::Clear:
        if (line.size() >= field.width) {
          line.clear();
          ShowLine(line, field);
        }
        while (!line.empty()) EraseLast(line, field);
        break;
      case LineAction::TakeOne:
      case LineAction::TakeRest:
        do {
          if (line.size() >= last.size() || line.size() >= kLineInputMax) break;
          Append(line, last[line.size()], field);
        } while (row->action == LineAction::TakeRest);
        break;
      case LineAction::Type:
      case LineAction::TypeSpace:
        if (line.size() < kLineInputMax) {
          Append(line, row->action == LineAction::TypeSpace ? ' ' : static_cast<char>(k & 0xFF),
                 field);
        } else {
          RingBell();  // the line is full
        }
        break;
    }
  }
  console.lastLine = line;
  return LineEnd::Entered;
}

void RingBell() { WriteText(Channel::ScreenOut, "\a"); }

void RaiseInterrupt() { interruptFlag = 1; }

void ActOnInterrupt() {
  if (!interruptFlag) return;
  interruptFlag = 0;
  DiscardTypeAhead();
  // On the shell's screen, where the user looks once the program has gone,
  // in its own colours.
  LeaveFullScreen();
  console.attr = console.startAttr;
  // Message: ^C
  WriteText(Channel::ScreenOut, "^C\r\n");
  Serve(ConsoleRequestKind::EndByInterrupt);
  std::abort();  // neither back end returns from it
}

void EndProcess(int code) {
  Serve(ConsoleRequest{ConsoleRequestKind::End, {}, 0, 0, code});
  std::abort();  // neither back end returns from End
}
