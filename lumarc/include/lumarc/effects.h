// Concentric square animations and the speckle fill.
#pragma once

#include "lumarc/pixels.h"

namespace lumarc {

void GrowSquaresRising(Word cx, Word cy, Word count, Word colour);
void GrowSquaresFalling(Word cx, Word cy, Word count, Word colour);
void ShrinkSquaresRising(Word cx, Word cy, Word count, Word colour);
void ShrinkSquaresFalling(Word cx, Word cy, Word count, Word colour);
void ShrinkSquaresSolid(Word cx, Word cy, Word count, Word colour);
void SpeckleFill(Word x1, Word y1, Word x2, Word y2, Word colour);

}  // namespace lumarc
