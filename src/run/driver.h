// The run's shared values, the colours, the driver and its exits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A string of at most 255 8-bit (code page 437) characters; storing a longer
// value keeps its first 255.
using ShortString = std::string;
constexpr size_t kShortStringMax = 255;
ShortString ToShortString(std::string_view text);

struct RunValues {
  std::vector<std::string> Arguments;  // the command tail's words, as typed
  uint8_t SavedAttr = 0;
  uint8_t NormalAttr = 0;
  uint8_t HighlightAttr = 0;
  ShortString ErrorMessage;
  // File names as shown (upper-cased code page 437) and as typed (for access:
  // Linux names are case-sensitive and may be longer than 255 bytes).
  ShortString InFileName;
  std::string InFilePath;
  ShortString OutFileName;
  std::string OutFilePath;
  bool ChangeRequested = false;
  bool Interactive = false;
  uint32_t OutFileAttr = 0;
  bool OutAttrSaved = false;
  // The new names as 8-bit text: the family from the command line or the
  // editor, the other two derived or edited.
  ShortString NewFamily;
  ShortString NewStyle;
  ShortString NewFull;
};
extern RunValues Shared;

// The colour bytes a user may patch in the executable: marker, then normal
// foreground, normal background, highlight background, highlight foreground.
constexpr size_t kColorBlockSize = 12;
constexpr size_t kColorMarkerSize = 8;
extern "C" volatile const unsigned char ColorBlock[kColorBlockSize];

void SetColors(int fg, int bg);
// The start-up colour rule, given bytes 8 to 11 of the colour block.
void ApplyColorBytes(const uint8_t colors[4]);

[[noreturn]] void ErrorExit();
// An unhandled operating-system failure: one line on standard output, exit code.
[[noreturn]] void RunTimeError(int code, std::string_view place);

// The font stages from loading to the checksums: everything but the write.
void PrepareFont();

// The whole run, from colours to exit; never returns.
[[noreturn]] void RunGlyphtag(const std::vector<std::string>& arguments);
