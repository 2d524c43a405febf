// What the two full-screen parts (help pager, name editor) share: the room
// they need, and the notice that a smaller terminal gets in their place.
#pragma once

#include <string>

// The key that leaves a screen, and how the notice names it.
struct LeaveKey {
  bool extended;      // an extended key (F3), or a character (Esc)
  int code;           // its scan code or character
  const char* name;   // as the notice names it
  const char* means;  // what leaving does, for the notice
};

// At least 80 x 23: room for the screens, rows of them left out on 24 and 23 rows.
bool ScreenHasRoom();

// The redraw keys: the console's own (a resized window, a terminal taken
// back after a stop) and Ctrl-L.
bool IsRedrawKey(int key, bool extended);

// While the window is too small, shows a notice naming the size needed and
// how to leave, and waits. True as soon as the window has room (the caller
// draws its screen), false when the leave key was pressed or no key will
// come.
bool WaitForRoom(const LeaveKey& leave);

// The first line of a refusal where the locale names another character set:
// `drawer` ("The name editor draws") in UTF-8, and the set the locale names.
void WriteCharsetRefusal(const char* drawer, const std::string& charset);
