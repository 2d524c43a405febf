// Every key the tests press, in both forms they press it in: the codes the
// in-memory keyboard queues (a PC keyboard's: 0 and then the scan code for a
// key without a character) and the bytes a terminal, xterm as it comes,
// sends. What other terminals send is the subject of the decoder's tests and
// of the screen tests of other terminals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_screen.h"

// Scripted keys of the in-memory keyboard.
using KeyScript = std::vector<int>;

// A key stands for its codes where the in-memory keyboard takes keys, and
// for its bytes where a terminal does, so a test names it the same either way.
struct TestKey {
  KeyScript codes;
  std::string bytes;
  operator const KeyScript&() const { return codes; }
  operator const std::string&() const { return bytes; }
  operator std::string_view() const { return bytes; }
};
inline std::string operator+(const std::string& text, const TestKey& key) {
  return text + key.bytes;
}
inline std::string operator+(const TestKey& key, const std::string& text) {
  return key.bytes + text;
}
inline std::string operator+(const TestKey& a, const TestKey& b) { return a.bytes + b.bytes; }

inline const TestKey kEnter = {{13}, "\r"};
inline const TestKey kEsc = {{27}, "\x1b"};
inline const TestKey kBackspace = {{8}, "\x7f"};
inline const TestKey kTab = {{9}, "\t"};
inline const TestKey kCtrlA = {{0x01}, "\x01"};
inline const TestKey kCtrlC = {{kScriptInterrupt}, "\x03"};
inline const TestKey kCtrlD = {{0x04}, "\x04"};
inline const TestKey kCtrlF = {{0x06}, "\x06"};
inline const TestKey kCtrlL = {{0x0C}, "\x0c"};
inline const TestKey kCtrlS = {{0x13}, "\x13"};
inline const TestKey kCtrlZ = {{0x1A}, "\x1a"};
inline const TestKey kUp = {{0, 0x48}, "\x1b[A"};
inline const TestKey kDown = {{0, 0x50}, "\x1b[B"};
inline const TestKey kLeft = {{0, 0x4B}, "\x1b[D"};
inline const TestKey kRight = {{0, 0x4D}, "\x1b[C"};
inline const TestKey kHome = {{0, 0x47}, "\x1b[H"};
inline const TestKey kPgUp = {{0, 0x49}, "\x1b[5~"};
inline const TestKey kPgDn = {{0, 0x51}, "\x1b[6~"};
inline const TestKey kF1 = {{0, 0x3B}, "\x1bOP"};
inline const TestKey kF3 = {{0, 0x3D}, "\x1bOR"};
inline const TestKey kF8 = {{0, 0x42}, "\x1b[19~"};
inline const TestKey kF10 = {{0, 0x44}, "\x1b[21~"};
