// Fixed data of the emulated VGA: its default mode-13h palette and its 8x8 and 8x16
// character sets.
#pragma once

#include <array>

#include "platform/types.h"

namespace platform {

using Glyph8x8 = std::array<Byte, 8>;
using Font8x8 = std::array<Glyph8x8, 256>;
using Glyph8x16 = std::array<Byte, 16>;
using Font8x16 = std::array<Glyph8x16, 256>;

extern const Palette kDefaultPalette;
extern const Font8x8 kFont8x8;    // what the BIOS draws in mode 13h
extern const Font8x16 kFont8x16;  // what the text mode shows

}  // namespace platform
