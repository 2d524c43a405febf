// The room the full-screen parts need, and the notice of a window too small.
#include "screens/fullscreen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "state/values.h"

namespace {

// Joins the parts of a size ("80 x 23") so that no line breaks inside it.
constexpr char kUnbroken = '\xFF';  // code page 437's no-break space

// Words from `text` in lines of at most `width` characters; a word longer
// than a line is cut.
std::vector<std::string> WrapWords(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find(' ', pos), text.size());
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& l : lines) std::replace(l.begin(), l.end(), kUnbroken, ' ');
  return lines;
}

std::string SizeText(int columns, int rows) {
  return std::to_string(columns) + kUnbroken + 'x' + kUnbroken + std::to_string(rows);
}

// The way out first and every line wrapped to the window, so that even a
// tiny window shows how to leave.
void DrawRoomNotice(const LeaveKey& leave) {
  SetTextAttr(Shared.NormalAttr);
  ClearScreen();
  const std::string sentences[] = {
      std::string("Press ") + leave.name + " to " + leave.means + ".",
      "GLYPHTAG needs a window of " + SizeText(kScreenColumns, kLeastScreenRows) +
          "; this one is " + SizeText(ScreenColumns(), ScreenRows()) + ".",
      "Make it larger to go on.",
  };
  const size_t width = static_cast<size_t>(std::clamp(ScreenColumns(), 1, kScreenColumns));
  int row = 1;
  for (const std::string& sentence : sentences) {
    for (const std::string& line : WrapWords(sentence, width)) {
      if (row > ScreenRows()) break;
      GotoXY(1, row++);
      WriteText(Channel::ScreenOut, line);
    }
  }
  FlushChannel(Channel::ScreenOut);
}

}  // namespace

bool ScreenHasRoom() {
  return ScreenColumns() >= kScreenColumns && ScreenRows() >= kLeastScreenRows;
}

void TakeKey() {
  if (ReadKey() == 0) ReadKey();  // an extended key: its 0 and its scan code
}

bool IsRedrawKey(int key, bool extended) {
  for (const RedrawKey& redraw : kRedrawKeys) {
    if (redraw.extended == extended && redraw.code == key) return true;
  }
  return false;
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

// Message: The name editor draws in UTF-8; the locale names CHARSET.
// Message: The help pages draw in UTF-8; the locale names CHARSET.
void WriteCharsetRefusal(const char* drawer, const std::string& charset) {
  WriteText(Channel::ScreenOut, std::string(drawer) + " in UTF-8; the locale names ");
  WriteOutsideText(Channel::ScreenOut, charset);  // from the environment
  WriteLine(Channel::ScreenOut, ".");
}
