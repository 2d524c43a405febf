// The room the full-screen parts need, and the notice of a window too small.
#include "console/fullscreen.h"

#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "state/values.h"

namespace {

// Short lines: the notice must fit the small windows it is shown in.
void DrawRoomNotice(const LeaveKey& leave) {
  SetTextAttr(Shared.NormalAttr);
  ClearScreen();
  const std::string lines[] = {
      "GLYPHTAG needs a window of " + std::to_string(kScreenColumns) + " x " +
          std::to_string(kLeastScreenRows) + ";",
      "this one is " + std::to_string(ScreenColumns()) + " x " + std::to_string(ScreenRows()) +
          ".",
      std::string("Make it larger, or press ") + leave.name,
      std::string("to ") + leave.means + ".",
  };
  int row = 1;
  for (const std::string& line : lines) {
    GotoXY(1, row++);
    WriteText(Channel::ScreenOut, line);
  }
  FlushChannel(Channel::ScreenOut);
}

}  // namespace

bool ScreenHasRoom() {
  return ScreenColumns() >= kScreenColumns && ScreenRows() >= kLeastScreenRows;
}

bool IsRedrawKey(int key, bool extended) {
  return extended ? IsRedrawScan(key) : key == kKeyCtrlL;
}

bool WaitForRoom(const LeaveKey& leave) {
  while (!ScreenHasRoom()) {
    DrawRoomNotice(leave);
    for (;;) {
      int key = ReadKey();
      if (key == kKeyEndOfInput) return false;
      const bool extended = key == 0;
      if (extended) key = ReadKey();
      if (IsRedrawKey(key, extended)) break;
      if (extended == leave.extended && key == leave.code) return false;
    }
  }
  return true;
}
