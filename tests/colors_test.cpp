// The colour rules: defaults from the start-up attribute, or the colour block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/console.h"
#include "platform/memory_screen.h"
#include "run/colors.h"
#include "run/driver.h"
#include "state/values.h"

namespace {

struct ColorCase {
  uint8_t startAttr;
  uint8_t bytes[4];  // normal fg, normal bg, highlight bg, highlight fg
  uint8_t normal;
  uint8_t highlight;
};

TEST(Colors, FromTheBlockOrTheStartUpAttribute) {
  const std::vector<ColorCase> cases = {
      {0x07, {0, 0, 0, 0}, 0x07, 0x70},     // as shipped
      {0x1F, {0, 0, 0, 0}, 0x1F, 0x71},     // bright white on blue reversed
      {0x9E, {0, 0, 0, 0}, 0x1E, 0x61},     // blink dropped, intensity not moved
      {0x07, {14, 1, 7, 1}, 0x1E, 0x71},
      {0x07, {14, 1, 1, 7}, 0x1E, 0x17},
      {0x07, {14, 1, 2, 2}, 0x07, 0x70},    // equal highlight pair: defaults for both
      {0x07, {3, 3, 1, 7}, 0x07, 0x70},     // equal normal pair
      {0x07, {15, 12, 7, 1}, 0x4F, 0x71},   // background 12 loses its bit 3
      {0x07, {0x2E, 1, 7, 1}, 0x3E, 0x71},  // a foreground above 15 spills upwards
      {0x07, {255, 0, 7, 1}, 0x7F, 0x71},
  };
  for (const ColorCase& c : cases) {
    StartMemoryConsole(c.startAttr, {});
    ApplyColorBytes(c.bytes);
    EXPECT_EQ(Shared.NormalAttr, c.normal) << int(c.bytes[0]) << "," << int(c.bytes[1]);
    EXPECT_EQ(Shared.HighlightAttr, c.highlight) << int(c.bytes[2]) << "," << int(c.bytes[3]);
  }
}

TEST(Colors, SetColorsOutOfRangeSelectsTheDefaults) {
  const int pairs[][2] = {{-1, -1}, {16, 1}, {1, 16}, {-1, 3}};
  for (const auto& p : pairs) {
    StartMemoryConsole(0x1F, {});
    SetColors(p[0], p[1]);
    EXPECT_EQ(Shared.NormalAttr, 0x1F);
    EXPECT_EQ(Shared.HighlightAttr, 0x71);
  }
  SetColors(14, 1);
  EXPECT_EQ(Shared.NormalAttr, 0x1E);
  EXPECT_EQ(Shared.HighlightAttr, 0x61);
}

TEST(Colors, ShippedBlockCarriesItsMarkerAndNoColours) {
  const char marker[] = "[colors]";
  for (size_t i = 0; i < kColorMarkerSize; ++i) EXPECT_EQ(ColorBlock[i], marker[i]);
  for (size_t i = kColorMarkerSize; i < kColorBlockSize; ++i) EXPECT_EQ(ColorBlock[i], 0);
}

}  // namespace
