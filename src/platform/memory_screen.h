// The in-memory console back end: an 80 x 25 screen of cells and a script of
// keys, so that the screens and the stages can run inside tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

// In a key script: the interrupt key is pressed at this point.
constexpr int kScriptInterrupt = -2;

// The exit code this back end reports for the interrupt key.
constexpr int kInterruptedCode = 255;

// Thrown by EndProcess on this back end, so that tests see the exit.
struct ProcessEnded {
  int code;
};

struct MemoryCell {
  uint8_t ch;
  uint8_t attr;
};
struct MemoryScreen {
  MemoryCell cells[kScreenRows][kScreenColumns];
  int col;  // 1-based, as GotoXY takes them
  int row;
  int bells;
  std::string standardOutput;  // bytes the program sent to standard output (UTF-8)
  TerminalCheck terminal;      // what the full-screen parts find (Ready as started)
};

void StartMemoryConsole(uint8_t startAttr, std::vector<int> keys);
const MemoryScreen& MemoryConsole();
// From now on the full-screen parts find this (no terminal, one that cannot
// draw, a locale of another character set), with its name.
void SimulateTerminal(TerminalAnswer answer, std::string name = {});
std::string MemoryRowText(int row);  // the 80 characters of a row (1-based)
