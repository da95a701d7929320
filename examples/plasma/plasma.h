// A plasma drawn once and brought to life by cycling its palette, one step at each
// vertical retrace, until a key is pressed.
#pragma once

#include <cstdint>

#include "lumarc/ext/palette.h"

namespace plasma {

using platform::Byte;

// The plasma's colour at pixel (x, y): 1-255, from four waves over the screen.
Byte PlasmaColour(int x, int y);

// The palette the cycle starts from: entry 0 black, entries 1-255 once round the colour
// wheel, each entry a colour of its own.
lumarc::Palette BasePalette();

// Entries 1-255 after `step` steps of the cycle: entry i shows base entry
// 1 + (i - 1 + step) mod 255. Entry 0 stays black.
lumarc::Palette CycledPalette(std::uint64_t step);

// The program: draws the plasma, cycles until a key, ends with code 0.
void Main();

}  // namespace plasma
