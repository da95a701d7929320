// Fixed data of the emulated VGA: its default mode-13h palette and its 8x8 character set.
#pragma once

#include <array>

#include "platform/types.h"

namespace platform {

// One DAC entry: 6-bit red, green and blue (0-63).
struct Rgb6 {
  Byte r = 0;
  Byte g = 0;
  Byte b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 256>;
using Glyph8x8 = std::array<Byte, 8>;
using Font8x8 = std::array<Glyph8x8, 256>;

extern const Palette kDefaultPalette;
extern const Font8x8 kFont8x8;

}  // namespace platform
