/// @file
/// Lines, outlines and boxes. HLine and VLine choose their pixel path from UseBios at
/// each call; the boxes draw what they would draw through them. All arithmetic is 16-bit
/// and wraps, and a loop from a first to a last value does not run when first > last.
#pragma once

#include "lumarc/pixels.h"

namespace lumarc {

/// Row y, columns x to x + len: len + 1 pixels, on both paths. Directly the run is linear
/// in video memory (past column 319 it goes on in the next row), and a run that would pass
/// offset 65535 draws nothing.
void HLine(Word x, Word y, Word len, Word colour);
/// Column x from row y down: len pixels directly, len + 1 through the BIOS, as on the PC.
void VLine(Word x, Word y, Word len, Word colour);
/// The border of the rectangle from (x1, y1) to (x2, y2), corners included.
void Outline(Word x1, Word y1, Word x2, Word y2, Word colour);
/// Columns x1 to x2 as VLine draws them: rows y1 to y2 through the BIOS, row y2 left out
/// directly.
void FillBox(Word x1, Word y1, Word x2, Word y2, Word colour);
/// FillBox with a colour that rises by one after every `step` columns (a step of 0 keeps
/// one colour); the index written runs on modulo 256.
void ShadeColumns(Word x1, Word y1, Word x2, Word y2, Word colour, Word step);
/// Rows y1 to y2 drawn with HLine, the colour rising by one after every `step` rows.
void ShadeRows(Word x1, Word y1, Word x2, Word y2, Word colour, Word step);

}  // namespace lumarc
