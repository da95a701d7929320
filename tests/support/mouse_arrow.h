// The mouse driver's arrow as the PC draws it into video memory in mode 13h, for tests that
// work out the pictures they expect.
#pragma once

#include <array>
#include <cstdint>

namespace testing_support {

// Its hot spot is the top left corner: 'o' colour 00h, '#' colour 0Fh, '.' leaves the pixel.
inline constexpr std::array<const char*, 16> kArrowRows = {
    "oo..............", "o#o.............", "o##o............", "o###o...........",
    "o####o..........", "o#####o.........", "o######o........", "o#######o.......",
    "o########o......", "o#####ooooo.....", "o##o##o.........", "o#ooo##o........",
    "oo..o##o........", ".....o##o.......", ".....o##o.......", "......oo........",
};

// Draws the arrow into a 320x200 screen (`screen` points at its first pixel) with its hot
// spot at pixel (x, y), clipped at the screen's edges.
inline void DrawArrow(std::uint8_t* screen, int x, int y) {
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const char c = kArrowRows[static_cast<std::size_t>(row)][column];
      const int px = x + column, py = y + row;
      if (c == '.' || px < 0 || px >= 320 || py < 0 || py >= 200) continue;
      screen[py * 320 + px] = c == '#' ? 0x0F : 0x00;
    }
  }
}

}  // namespace testing_support
