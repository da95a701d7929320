/// @file
/// Concentric square animations and the speckle fill: many primitives in one call, so that
/// the drawing itself is seen as an animation. None of them waits or reads the keyboard.
/// The square of radius r about (cx, cy) is Outline(cx - r, cy - r, cx + r, cy + r).
#pragma once

#include "lumarc/pixels.h"

namespace lumarc {

/// Squares of radius 0 to count, outward, the colour rising by one from each to the next.
void GrowSquaresRising(Word cx, Word cy, Word count, Word colour);
/// Squares of radius 0 to count, outward, the colour falling by one from each to the next.
void GrowSquaresFalling(Word cx, Word cy, Word count, Word colour);
/// Squares of radius count down to 0, inward, the colour rising by one each.
void ShrinkSquaresRising(Word cx, Word cy, Word count, Word colour);
/// Squares of radius count down to 0, inward, the colour falling by one each.
void ShrinkSquaresFalling(Word cx, Word cy, Word count, Word colour);
/// Squares of radius count down to 0, inward, all in one colour.
void ShrinkSquaresSolid(Word cx, Word cy, Word count, Word colour);
/// Fills the box from (x1, y1) to (x2, y2) by scattering random dots, six-pixel clusters
/// and columns over it, then drawing every column. Seeds the random generator from the
/// clock, so no two calls scatter alike.
void SpeckleFill(Word x1, Word y1, Word x2, Word y2, Word colour);

}  // namespace lumarc
