// Lines, outlines and boxes. HLine and VLine choose their pixel path from UseBios at each
// call; the boxes draw only through them.
#pragma once

#include "lumarc/pixels.h"

namespace lumarc {

void HLine(Word x, Word y, Word len, Word colour);
void VLine(Word x, Word y, Word len, Word colour);
void Outline(Word x1, Word y1, Word x2, Word y2, Word colour);
void FillBox(Word x1, Word y1, Word x2, Word y2, Word colour);
void ShadeColumns(Word x1, Word y1, Word x2, Word y2, Word colour, Word step);
void ShadeRows(Word x1, Word y1, Word x2, Word y2, Word colour, Word step);

}  // namespace lumarc
