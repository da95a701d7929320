/// @file
/// Lumarc's extension for new programs: text on any target, at any pixel, in the full 5x8
/// font or in the BIOS's 8x8 characters.
#pragma once

#include <array>
#include <string_view>

#include "lumarc/ext/surface.h"
#include "lumarc/text.h"

namespace lumarc {

/// The full 5x8 font: a glyph for every printable character, 20h (the space) to 7Eh (the
/// tilde), glyph c - 20h for character c. The 25 glyphs that DrawText designs are its
/// own, byte for byte; the others are drawn in their style: five columns (2 to 6 of the 8),
/// capitals and ascenders from row 1, the x-height from row 3, the baseline on row 7, and
/// descenders, the comma and the underscore on row 8.
extern const std::array<Glyph, 95> FullGlyphs;

/// The faces that DrawString draws in.
enum class Font {
  k5x8,      ///< the full 5x8 font, 7 pixels a character
  kBios8x8,  ///< the BIOS's 8x8 characters, all 256 codes, 8 pixels a character
};

/// Draws `text` with the top-left corner of its first character's 8x8 cell at (x, y), the
/// set pixels of each glyph in `colour` and the rest left as they were, clipped to the
/// target. In the 5x8 font a character outside 20h-7Eh draws nothing and takes its place;
/// the BIOS's glyphs are read from its ROM, found as a program finds them: through
/// interrupt 10h, AX=1130h. On the screen the pixels go the path that UseBios picks.
/// Returns the x after the text: x + TextWidth(text, font).
int DrawString(Target target, int x, int y, Byte colour, std::string_view text, Font font = Font::k5x8);
/// How far DrawString moves across for `text`: 7 or 8 pixels a character.
int TextWidth(std::string_view text, Font font = Font::k5x8);

}  // namespace lumarc
