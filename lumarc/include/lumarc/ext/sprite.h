/// @file
/// Lumarc's extension for new programs: sprites, a surface or a part of it copied onto
/// another surface or onto the screen at any position, clipped, with a transparent colour
/// and flips if asked. On the screen the copy goes the pixel path that UseBios picks: one
/// block move a row into video memory, or every pixel through the BIOS.
#pragma once

#include "lumarc/ext/surface.h"

namespace lumarc {

/// BlitOptions::transparent for a copy of every pixel.
inline constexpr int kOpaque = -1;

/// How a copy takes its pixels.
struct BlitOptions {
  int transparent = kOpaque;  ///< a colour (0-255) whose pixels are left out, or kOpaque
  bool flip_x = false;        ///< mirrored left to right
  bool flip_y = false;        ///< upside down
};

/// Copies the whole of `source` onto `target`, its top-left corner at (x, y); what falls
/// off the target is left out.
void Blit(Target target, int x, int y, const Surface& source, const BlitOptions& options = {});
/// Copies the part of `source` of `width` x `height` pixels whose top-left pixel is
/// (source_x, source_y), its top-left corner at (x, y) of the target, flipped within
/// itself as the options say. Pixels of the part that lie outside the source, or land off
/// the target, are left out; the rest keep their places. A surface may be copied onto
/// itself: the copy takes the pixels as they were before it.
void BlitPart(Target target, int x, int y, const Surface& source, int source_x, int source_y, int width, int height,
              const BlitOptions& options = {});

}  // namespace lumarc
