// Driver: colours, the stage sequence, and the exits of the process.
#include "run/driver.h"

#include <cstdio>

#include "console/console.h"
#include "image/image.h"
#include "run/arguments.h"
#include "truetype/truetype.h"

RunValues Shared;

// Kept out of read-only folding and garbage collection so that the marker
// stays in the file exactly once and the four bytes after it can be patched.
extern "C" __attribute__((used)) volatile const unsigned char ColorBlock[kColorBlockSize] = {
    '[', 'c', 'o', 'l', 'o', 'r', 's', ']', 0, 0, 0, 0};

namespace {
constexpr uint8_t kAttrMask = 0x7F;  // no blink bit
}

ShortString ToShortString(std::string_view text) {
  return ShortString(text.substr(0, kShortStringMax));
}

void SetColors(int fg, int bg) {
  if (fg < 0 || fg > 15 || bg < 0 || bg > 15) {
    fg = TextAttr() & 0x0F;
    bg = (TextAttr() >> 4) & 7;
  }
  Shared.NormalAttr = static_cast<uint8_t>(((bg << 4) | fg) & kAttrMask);
  Shared.HighlightAttr = static_cast<uint8_t>(((fg << 4) | bg) & kAttrMask);
}

void ApplyColorBytes(const uint8_t colors[4]) {
  const uint8_t normalFg = colors[0], normalBg = colors[1];
  const uint8_t highBg = colors[2], highFg = colors[3];
  if (normalFg == normalBg || highBg == highFg) {
    SetColors(-1, -1);
    return;
  }
  // Used as they stand, without a range test: a large value spills into the
  // neighbouring bits, as on the original screen.
  Shared.NormalAttr = static_cast<uint8_t>(((normalBg << 4) | normalFg) & kAttrMask);
  Shared.HighlightAttr = static_cast<uint8_t>(((highBg << 4) | highFg) & kAttrMask);
}

void ErrorExit() {
  if (!Shared.ErrorMessage.empty()) WriteLine(Channel::ScreenOut, Shared.ErrorMessage);
  CloseChannel(Channel::ScreenOut);
  EndProcess(1);
}

void RunTimeError(int code, std::string_view place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  FlushChannel(Channel::ScreenOut);
  WriteStandardOutput("Runtime error " + std::string(number) + " at " + std::string(place) +
                      ".\r\n");
  EndProcess(code);
}

void PrepareFont() {
  LoadFont();
  CheckRequiredTables();
  LocateNamingTable();
  FindNameRecords();
  ObtainNewNames();
  RebuildStorage();
  RelocateTables();
  MoveTail();
  ComputeTableChecksums();
  ComputeChecksumAdjustment();
}

void RunGlyphtag(const std::vector<std::string>& arguments) {
  Shared = RunValues();
  Font = FontValues();
  ReleaseImage();  // a fresh store for each run (tests make many in one process)
  Shared.Arguments = arguments;
  Shared.SavedAttr = TextAttr();
  uint8_t colors[4];
  for (size_t i = 0; i < 4; ++i) colors[i] = ColorBlock[kColorMarkerSize + i];
  ApplyColorBytes(colors);

  ParseArguments();
  PrepareFont();
  WriteFont();

  CloseChannel(Channel::ScreenOut);
  SetTextAttr(Shared.SavedAttr);
  EndProcess(0);
}
