/// @file
/// Lumarc's extension for new programs: drawing on any target, a surface or the screen.
/// Unlike the library's own operations, every one of them clips to its target, takes
/// plain ints (negative positions too) and draws nothing where a size is 0 or less. On the
/// screen each goes the pixel path that UseBios picks: straight into video memory, charged
/// to the clock as the PC's direct path is, or every pixel through the BIOS.
#pragma once

#include "lumarc/ext/surface.h"

namespace lumarc {

/// The largest radius that the circles and ellipses draw; a shape with a larger or a
/// negative radius draws nothing.
inline constexpr int kMaxRadius = 32767;

/// Pixel (x, y) in `colour`, when it lies on the target.
void PutPixel(Target target, int x, int y, Byte colour);
/// Pixel (x, y) of the target; 0 off it. On the screen it is read from video memory, or
/// through the BIOS (interrupt 10h, AH=0Dh) when UseBios is set.
Byte GetPixel(Target target, int x, int y);

/// `width` pixels of row y from column x rightward.
void DrawHLine(Target target, int x, int y, int width, Byte colour);
/// `height` pixels of column x from row y downward.
void DrawVLine(Target target, int x, int y, int height, Byte colour);
/// The line from (x1, y1) to (x2, y2), both ends included, in any direction: one pixel in
/// each column (or, for a line steeper than 45 degrees, in each row) of its run, the pixel
/// nearest the true line, a tie taking the one further along. Either order of the ends
/// draws the same pixels.
void DrawLine(Target target, int x1, int y1, int x2, int y2, Byte colour);

/// The border, one pixel wide, of the `width` x `height` rectangle whose top-left pixel is
/// (x, y).
void DrawRect(Target target, int x, int y, int width, int height, Byte colour);
/// The whole `width` x `height` rectangle whose top-left pixel is (x, y).
void FillRect(Target target, int x, int y, int width, int height, Byte colour);
/// Every pixel of the target in `colour`.
void Clear(Target target, Byte colour);

/// The outline of the ellipse with centre (cx, cy) and radii rx across and ry down: the
/// pixels of FillEllipse that touch its outside, a closed line one pixel wide.
void DrawEllipse(Target target, int cx, int cy, int rx, int ry, Byte colour);
/// The filled ellipse: the pixels whose centres lie inside the ellipse of radii rx + 1/2
/// and ry + 1/2 about (cx, cy), so 2rx + 1 pixels across and 2ry + 1 down. A radius of 0
/// makes a line; both 0, the one pixel.
void FillEllipse(Target target, int cx, int cy, int rx, int ry, Byte colour);
/// DrawEllipse with both radii `radius`.
void DrawCircle(Target target, int cx, int cy, int radius, Byte colour);
/// FillEllipse with both radii `radius`: the pixels (x, y) with
/// (x - cx)^2 + (y - cy)^2 <= radius^2 + radius.
void FillCircle(Target target, int cx, int cy, int radius, Byte colour);

}  // namespace lumarc
