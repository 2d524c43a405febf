// Turns the bytes a terminal sends for a key into the codes of a PC keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// PC scan codes of keys without a character.
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF3 = 0x3D;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanInsert = 0x52;
constexpr uint8_t kScanDelete = 0x53;
constexpr uint8_t kScanShiftTab = 0x0F;
// Not PC keys: the console's own signals. The screen must be drawn again (the
// window changed size); the terminal was taken back after a stop, so the
// screen must be drawn again and a question asked again; a character was typed
// that code page 437 cannot hold (the line input rings the bell for it).
constexpr uint8_t kScanRedraw = 0xFF;
constexpr uint8_t kScanResumed = 0xFE;
constexpr uint8_t kScanRefused = 0xFD;

constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;
// The control keys the program reads. In a line: Ctrl-A erases it, Ctrl-S
// the last character, Ctrl-D takes one character of the previous line and
// Ctrl-F the rest of it. Ctrl-L redraws, as in every full-screen program of a
// terminal.
constexpr uint8_t kKeyCtrlA = 0x01;
constexpr uint8_t kKeyCtrlD = 0x04;
constexpr uint8_t kKeyCtrlF = 0x06;
constexpr uint8_t kKeyCtrlL = 0x0C;
constexpr uint8_t kKeyCtrlS = 0x13;

// One row of a screen's table of keys: a character or a range of them, or
// an extended key's scan code, and what the screen does with it. `name` is
// the key as the documents name it; the console's own signals, which nobody
// presses, and typed text have none. A screen reads a key, looks it up and
// acts on the row, so a key is added or dropped in one place, its table.
template <typename Action>
struct KeyRow {
  bool extended;
  int first;
  int last;
  Action action;
  const char* name;
};

// The row that holds the key, or nullptr: the screen ignores the key.
template <typename Action>
const KeyRow<Action>* FindKeyRow(const std::vector<KeyRow<Action>>& table, int code,
                                 bool extended) {
  for (const KeyRow<Action>& row : table) {
    if (row.extended == extended && code >= row.first && code <= row.last) return &row;
  }
  return nullptr;
}

// The keys on which every screen draws itself again: Ctrl-L, as in every
// full-screen program of a terminal, and the console's two signals.
struct RedrawKey {
  bool extended;
  int code;
  const char* name;
};
constexpr RedrawKey kRedrawKeys[] = {
    {false, kKeyCtrlL, "Ctrl-L"}, {true, kScanRedraw, nullptr}, {true, kScanResumed, nullptr}};

// A screen's own rows, then the redraw keys, with the screen's `redraw`.
template <typename Action>
std::vector<KeyRow<Action>> WithRedrawKeys(std::vector<KeyRow<Action>> rows, Action redraw) {
  for (const RedrawKey& key : kRedrawKeys) {
    rows.push_back({key.extended, key.code, key.code, redraw, key.name});
  }
  return rows;
}

// A key read gives a typed character whose code page 437 byte is also a
// control's code (U+00A7 is 0x15, Ctrl-U's; U+00B6 0x14, Ctrl-T's) as that
// byte with this flag, so it is never taken for the control key.
constexpr int kKeyPicture = 0x100;

// One code of the keyboard queue: a character, or the scan code that follows
// the 0 of a key without a character.
struct KeyCode {
  uint8_t code;
  bool scan;
  bool picture = false;  // a typed character shown by a control's picture
};

// How many bytes at the front of `bytes` make one key, or 0 when the bytes
// seen so far cannot tell yet (a sequence or a UTF-8 character still arriving).
size_t KeySequenceLength(std::string_view bytes);

// Appends the codes of one key, given as the bytes KeySequenceLength measured,
// or as a fragment that stopped arriving: a lone Esc (or two) is the Esc key,
// Esc with a digit the function key of that number (Esc 0 is F10), Esc Esc
// with a sequence an Alt key, which gives nothing, as does a sequence of a key
// not known here; a cut sequence is Esc and the characters after it; a
// character code page 437 cannot show, and a byte that is not UTF-8, give
// kScanRefused.
void AppendKeyCodes(std::string_view sequence, std::vector<KeyCode>& out);

// Decodes a whole byte string as if each key's bytes arrived together and the
// end of the string were a pause.
std::vector<KeyCode> DecodeKeyBytes(std::string_view bytes);
