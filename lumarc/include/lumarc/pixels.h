/// @file
/// The pixel layer of Lumarc: the mode switch, the BIOS video wrappers, direct pixel
/// access, the pixel-path flag and the module's start-up.
#pragma once

#include "platform/types.h"

namespace lumarc {

using platform::Byte;
using platform::Word;

/// The pixel path of the line operations: 0 writes video memory directly, any other value
/// draws every pixel through the BIOS. Cleared by Start.
extern Byte UseBios;

/// The module's start-up: clears UseBios and does nothing else.
void Start();

/// Video mode 13h through the BIOS: clears the screen to colour 0, loads the default palette.
void SetMode13();
/// Moves the BIOS text cursor of page 0 to character cell (column, row).
void BiosLocate(Byte row, Byte column);
/// Writes `ch` `times` times from the cursor of `page`; the cursor stays where it is.
void BiosWriteChar(Byte ch, Byte colour, Byte page, Byte times);
/// Writes one pixel through the BIOS, the coordinates handed over unchanged.
void BiosPlot(Word x, Word y, Word colour);

/// The byte of pixel (x, y): (y * 320 + x) mod 65536, in 16-bit arithmetic.
constexpr Word PixelOffset(Word x, Word y) { return static_cast<Word>(y * 320u + x); }

/// Writes the low byte of `colour` at the pixel offset of (x, y), whatever UseBios holds.
void Plot(Word x, Word y, Word colour);
/// Reads the byte at the pixel offset of (x, y) into `pixel`, widened to 16 bits.
void ReadPixel(Word x, Word y, Word& pixel);

}  // namespace lumarc
