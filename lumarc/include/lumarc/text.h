/// @file
/// Text in the BIOS's 8x8 characters and in Lumarc's own 5x8 font.
#pragma once

#include <array>
#include <string_view>

#include "lumarc/pixels.h"

namespace lumarc {

/// A text of at most 255 one-byte characters, taken by value; characters past 255 do not count.
using Text = std::string_view;

using Glyph = std::array<Byte, 8>;              ///< one byte a row, top row first, bit 7 the leftmost column
extern const std::array<Glyph, 26> LowerGlyphs;  ///< the 5x8 font's a to z
extern const std::array<Glyph, 26> UpperGlyphs;  ///< the 5x8 font's A to Z
extern const std::array<Glyph, 11> DigitGlyphs;  ///< the 5x8 font's 0 to 9, then the at sign

/// Writes the text in BIOS characters, one cell each, from cell (column, row) rightward.
void BiosWriteText(Byte row, Word column, Byte colour, Byte page, Text text);
/// Draws the text in the 5x8 font with its pen at (x, y), straight into video memory.
void DrawText(Word x, Word y, Word colour, Text text);

}  // namespace lumarc
