// Where two frames of the same size differ: the part of a recording that a frame must carry.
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
// empty one when they are equal. Both are width * height bytes, row by row.
PixelRect ChangedRect(const Byte* before, const Byte* after, int width, int height);

}  // namespace platform
