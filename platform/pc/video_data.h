// Fixed data of the emulated VGA: its default mode-13h palette and its 8x8 and 8x16
// character sets.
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
using Glyph8x16 = std::array<Byte, 16>;
using Font8x16 = std::array<Glyph8x16, 256>;

extern const Palette kDefaultPalette;
extern const Font8x8 kFont8x8;    // what the BIOS draws in mode 13h
extern const Font8x16 kFont8x16;  // what the text mode shows

}  // namespace platform
