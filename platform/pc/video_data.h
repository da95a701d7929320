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

// The video BIOS's ROM at segment C000h: the option ROM's signature (55h AAh) and size in
// 512-byte blocks, then the character sets that interrupt 10h AX=1130h points at. Bytes
// that hold neither read FFh.
inline constexpr Word kVideoRomSegment = 0xC000;
inline constexpr std::size_t kVideoRomBytes = 0x8000;
inline constexpr Word kRomFont8x16 = 0x0100;      // 256 glyphs of 16 bytes
inline constexpr Word kRomFont8x8 = 0x1100;       // 256 glyphs of 8 bytes, codes 80h-FFh at +400h
inline constexpr Word kRomNoAlternates = 0x1900;  // an empty list of 9-dot glyphs: one 00h
Byte VideoRomByte(std::size_t offset);

}  // namespace platform
