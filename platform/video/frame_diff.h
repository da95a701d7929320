// Where two frames of the same size differ: the part of a picture that an output must update.
#pragma once

#include "platform/types.h"

namespace platform {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;   // 0 when nothing differs
  int height = 0;
  bool empty() const { return width == 0 || height == 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle that holds every pixel where `before` and `after` differ; an
// empty one when they are equal. Both are width * height bytes, row by row. Compares eight
// pixels at a time and stops early: unchanged rows cost a memcmp, and each changed row
// only the words outside the bounds found so far.
PixelRect ChangedRect(const Byte* before, const Byte* after, int width, int height);

// Copies the pixels of `rect` from `from` to `to`, both `width` pixels a row.
void CopyRect(const PixelRect& rect, const Byte* from, Byte* to, int width);

}  // namespace platform
