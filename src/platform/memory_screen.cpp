// Console back end in memory: cells for the screen, a script for the keys.
#include "platform/memory_screen.h"

#include <cstring>
#include <deque>
#include <utility>

#include "platform/backends.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace {

MemoryScreen memory;
std::deque<int> keyScript;  // keys still to be pressed

void FillScreen(uint8_t attr) {
  for (auto& row : memory.cells) {
    for (MemoryCell& c : row) c = {' ', attr};
  }
  memory.col = memory.row = 1;
}

void LineFeed() {
  if (memory.row < kScreenRows) {
    ++memory.row;
    return;
  }
  for (int r = 1; r < kScreenRows; ++r) {
    std::memcpy(memory.cells[r - 1], memory.cells[r], sizeof memory.cells[r]);
  }
  for (MemoryCell& c : memory.cells[kScreenRows - 1]) c = {' ', TextAttr()};
}

void Put(uint8_t b) {
  memory.cells[memory.row - 1][memory.col - 1] = {b, TextAttr()};
  if (++memory.col > kScreenColumns) {
    memory.col = 1;
    LineFeed();
  }
}

// Text from outside puts every byte in a cell: a control shows as its picture.
void Write(std::string_view text, bool outside) {
  for (char ch : text) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (outside) {
      Put(b);
    } else if (b == '\r') {
      memory.col = 1;
    } else if (b == '\n') {
      LineFeed();
    } else if (b == '\b') {
      if (memory.col > 1) --memory.col;
    } else if (b == '\a') {
      ++memory.bells;
    } else {
      Put(b);
    }
  }
}

void NextScriptedKey() {
  if (keyScript.empty()) {
    MarkKeyboardEnded();
    return;
  }
  const int k = keyScript.front();
  keyScript.pop_front();
  if (k == kScriptInterrupt) {
    RaiseInterrupt();
    ActOnInterrupt();
    return;
  }
  std::vector<KeyCode> codes = {{static_cast<uint8_t>(k), false, (k & kKeyPicture) != 0}};
  if (k == 0 && !keyScript.empty()) {
    codes.push_back({static_cast<uint8_t>(keyScript.front()), true});
    keyScript.pop_front();
  }
  QueueKeyCodes(codes);
}

}  // namespace

void StartMemoryConsole(uint8_t attr, std::vector<int> keys) {
  ResetConsole(BackEnd::Memory, attr);
  keyScript.assign(keys.begin(), keys.end());
  memory.bells = 0;
  memory.standardOutput.clear();
  memory.terminal = TerminalCheck();
  FillScreen(attr);
}

const MemoryScreen& MemoryConsole() { return memory; }

void SimulateTerminal(TerminalAnswer answer, std::string name) {
  memory.terminal = {answer, std::move(name)};
}

std::string MemoryRowText(int row) {
  std::string s;
  for (const MemoryCell& c : memory.cells[row - 1]) s += static_cast<char>(c.ch);
  return s;
}

int MemoryServe(const ConsoleRequest& request) {
  switch (request.kind) {
    case ConsoleRequestKind::Clear: FillScreen(TextAttr()); break;
    case ConsoleRequestKind::MoveCursor:
      memory.col = request.col;
      memory.row = request.row;
      break;
    case ConsoleRequestKind::Write:
      if (request.utf8) {
        Write(Utf8ToCp437Shown(request.text), true);
      } else {
        Write(request.text, request.outside);
      }
      break;
    case ConsoleRequestKind::StandardOutput:
      // The bytes the terminal back end would send: text from outside shows
      // its controls as pictures there, so a test sees what a user sees.
      memory.standardOutput += request.utf8      ? std::string(request.text)
                               : request.outside ? Cp437PicturesToUtf8(request.text)
                                                 : Cp437ToUtf8(request.text);
      break;
    case ConsoleRequestKind::TerminalAvailable:
      if (request.reply != nullptr) *request.reply = memory.terminal.name;
      return static_cast<int>(memory.terminal.answer);
    case ConsoleRequestKind::NextKey: NextScriptedKey(); break;
    case ConsoleRequestKind::End:
      RemovePendingOutput();
      throw ProcessEnded{request.code};
    case ConsoleRequestKind::EndByInterrupt:
      // The code a PC program ends with on Ctrl-Break; tests see it as an exit.
      RemovePendingOutput();
      throw ProcessEnded{kInterruptedCode};
    case ConsoleRequestKind::Flush:
    case ConsoleRequestKind::EnterFullScreen:
    case ConsoleRequestKind::LeaveFullScreen:
    case ConsoleRequestKind::OpenKeyboard:
    case ConsoleRequestKind::DiscardInput: break;
  }
  return 0;
}
