// The program's code page 437 both ways, for a check against another table.
// With no argument: every byte from 0x80 to 0xFF and the character that
// shows it, "byte code" in hex, a line each. With --bytes: for each character
// code (hex) on standard input, the byte that shows it, or -1.
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

int main(int argc, char** argv) {
  if (argc == 1) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::printf("%02X %04X\n", b, static_cast<unsigned>(Cp437ToUnicode(static_cast<uint8_t>(b))));
    }
    return 0;
  }
  if (argc != 2 || std::strcmp(argv[1], "--bytes") != 0) return 2;
  unsigned c = 0;
  while (std::scanf("%x", &c) == 1) {
    std::printf("%04X %d\n", c, UnicodeToCp437(static_cast<char32_t>(c)));
  }
  return 0;
}
