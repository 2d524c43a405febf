// The colour block and the colour rules.
#include "run/colors.h"

#include "platform/console.h"
#include "state/values.h"

// Kept out of read-only folding and garbage collection so that the marker
// stays in the file exactly once and the four bytes after it can be patched.
extern "C" __attribute__((used)) volatile const unsigned char ColorBlock[kColorBlockSize] = {
    '[', 'c', 'o', 'l', 'o', 'r', 's', ']', 0, 0, 0, 0};

namespace {

// Used as they stand, without a range test: a large value spills into the
// neighbouring bits, as on the original screen; the blink bit stays clear.
uint8_t PackAttr(int fg, int bg) { return static_cast<uint8_t>(((bg << 4) | fg) & 0x7F); }

}  // namespace

void SetColors(int fg, int bg) {
  if (fg < 0 || fg > 15 || bg < 0 || bg > 15) {
    fg = TextAttr() & 0x0F;
    bg = (TextAttr() >> 4) & 7;
  }
  Shared.NormalAttr = PackAttr(fg, bg);
  Shared.HighlightAttr = PackAttr(bg, fg);
}

void ApplyColorBytes(const uint8_t colors[4]) {
  const uint8_t normalFg = colors[0], normalBg = colors[1];
  const uint8_t highBg = colors[2], highFg = colors[3];
  if (normalFg == normalBg || highBg == highFg) {
    SetColors(-1, -1);
    return;
  }
  Shared.NormalAttr = PackAttr(normalFg, normalBg);
  Shared.HighlightAttr = PackAttr(highFg, highBg);
}

void ApplyColorBlock() {
  // NO_COLOR: the defaults, which the terminal shows as its own colours and
  // reverse video, whatever the block holds.
  if (!ColorsWanted()) {
    SetColors(-1, -1);
    return;
  }
  uint8_t colors[4];
  for (size_t i = 0; i < 4; ++i) colors[i] = ColorBlock[kColorMarkerSize + i];
  ApplyColorBytes(colors);
}
