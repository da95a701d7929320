// A mouse paint program: the left button paints on the canvas (rows 0-179) in the chosen
// colour and picks a colour from the strip of 32 swatches at the bottom. Any key ends it.
#pragma once

#include "lumarc/ext/buffer.h"

namespace paint {

using platform::Byte;

constexpr int kCanvasHeight = 180;  // rows 0-179; row 180 marks the chosen swatch
constexpr int kSwatches = 32;
constexpr int kSwatchWidth = 10;    // swatch i: x 10i to 10i+9, rows 181-199
constexpr int kFirstSwatchRow = 181;
constexpr Byte kMarkColour = 15;    // row 180 above the chosen swatch
constexpr Byte kRuleColour = 8;     // row 180 elsewhere
constexpr int kStartSwatch = 15;    // white

// The colour of swatch i: the 16 standard colours, then 16 bright hues.
Byte SwatchColour(int swatch);

// The strip with `chosen` marked, drawn into rows 180-199 of `strip`.
void DrawPicker(lumarc::Buffer& strip, int chosen);

// A line from (x1, y1) to (x2, y2), both ends included, straight into video memory: every
// point at the rounded fraction k/n of the way, for k = 0..n, n the longer side.
void PaintLine(int x1, int y1, int x2, int y2, Byte colour);

void Main();

}  // namespace paint
