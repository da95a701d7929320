/*
 * Buffer shorthands that only forward to the general, clipping operations.
 */
#include "lumarc/ext/buffer.h"

#include "lumarc/ext/draw.h"
#include "lumarc/ext/sprite.h"

namespace lumarc {

void ClearBuffer(Buffer& buffer, Byte colour) { Clear(buffer, colour); }

void BlitBuffer(const Buffer& buffer) { Blit(kScreen, 0, 0, buffer); }

// (x, y) is both source and destination, so pixels keep their place.
void BlitRect(const Buffer& buffer, Word x, Word y, Word w, Word h) { BlitPart(kScreen, x, y, buffer, x, y, w, h); }

}  // namespace lumarc
