// The screen colours: the block a user may patch in the executable, and the
// rules that turn it into the normal and highlight attributes.
#pragma once

#include <cstddef>
#include <cstdint>

// The colour bytes a user may patch in the executable: marker, then normal
// foreground, normal background, highlight background, highlight foreground.
constexpr size_t kColorBlockSize = 12;
constexpr size_t kColorMarkerSize = 8;
extern "C" volatile const unsigned char ColorBlock[kColorBlockSize];

// Sets Shared.NormalAttr and HighlightAttr (its reverse) from two colour
// numbers; out of range, from the current attribute.
void SetColors(int fg, int bg);
// The start-up colour rule, given bytes 8 to 11 of the colour block: sets
// Shared.NormalAttr and HighlightAttr.
void ApplyColorBytes(const uint8_t colors[4]);
// Reads the colour block and applies it.
void ApplyColorBlock();
