// The logo scene: a band of colours with a black window, a rippling striped disc and five
// lines of BIOS text, and the nine-phase melt that erases it.
#pragma once

#include <array>
#include <string_view>

#include "platform/types.h"

namespace demo {

using platform::Byte;
using platform::Word;

// A text line of the logo: BIOS character cell (column, row) of its first character.
struct LogoLine {
  Byte row;
  Word column;
  Byte colour;
  std::string_view text;
};
inline constexpr std::size_t kLogoLineCount = 5;
extern const std::array<LogoLine, kLogoLineCount> LogoLines;

// One stripe of the disc: HLine(x, y, length, base + offset) covers x to x + length.
struct DiscStripe {
  Word x;
  Word y;
  Word length;
  Byte offset;
};
inline constexpr std::size_t kDiscStripeCount = 16;
extern const std::array<DiscStripe, kDiscStripeCount> DiscStripes;

// Draws the logo on a freshly cleared mode-13h screen, its ripples included.
void DrawLogo();
// Draws the disc's stripes top to bottom in colours base to base + 15 (mod 256), 110 ms apart.
void RippleDisc(Byte base);
// Erases the logo in nine phases; Enter, tested before each phase, ends it early. Columns 153
// to splitX are wiped slowly, the rest fast; topSkip 999 wipes full height, any other value
// moves the fast wipe's top row down by that many rows.
void MeltLogo(Word splitX, Word topSkip);

}  // namespace demo
