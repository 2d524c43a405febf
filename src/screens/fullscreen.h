// What the two full-screen parts (help pager, name editor) share: the room
// they need, and the notice that a smaller terminal gets in their place.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"

// The key that leaves a screen, and how the notice names it.
struct LeaveKey {
  bool extended;      // an extended key (F3), or a character (Esc)
  int code;           // its scan code or character
  const char* name;   // as the notice names it
  const char* means;  // what leaving does, for the notice
};

// The leave key of a screen's table, for the notice: the first row whose
// action is `leave`.
template <typename Action>
LeaveKey LeaveKeyOf(const std::vector<KeyRow<Action>>& table, Action leave, const char* means) {
  for (const KeyRow<Action>& row : table) {
    if (row.action == leave) return {row.extended, row.first, row.name, means};
  }
  return {false, kKeyEsc, "Esc", means};
}

// Looks at the next key: `row` becomes its row in `table`, or nullptr for a
// key the table doesn't hold, which the screen ignores. The key stays queued
// until TakeKey, so a row can leave it to the line input. False once no key
// will come.
template <typename Action>
bool PeekKeyRow(const std::vector<KeyRow<Action>>& table, const KeyRow<Action>*& row) {
  int code = 0;
  bool extended = false;
  if (!PeekKey(code, extended)) return false;
  row = FindKeyRow(table, code, extended);
  return true;
}
// Takes the key PeekKeyRow looked at off the queue.
void TakeKey();

// At least 80 x 23: room for the screens, rows of them left out on 24 and 23 rows.
bool ScreenHasRoom();

// One of kRedrawKeys.
bool IsRedrawKey(int key, bool extended);

// While the window is too small, shows a notice naming the size needed and
// how to leave, and waits. True as soon as the window has room (the caller
// draws its screen), false when the leave key was pressed or no key will
// come.
bool WaitForRoom(const LeaveKey& leave);

// The first line of a refusal where the locale names another character set:
// `drawer` ("The name editor draws") in UTF-8, and the set the locale names.
void WriteCharsetRefusal(const char* drawer, const std::string& charset);
