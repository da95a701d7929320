/*
 * Finds the smallest rectangle holding every pixel that differs between two frames of equal size,
 * fixing top and bottom by whole rows, then widening left and right over the rows between.
 */
#include "platform/capture/frame_diff.h"

#include <cstddef>
#include <cstring>

namespace platform {

PixelRect ChangedRect(const Byte* before, const Byte* after, int width, int height) {
  const auto row_bytes = static_cast<std::size_t>(width);
  auto row_differs = [&](int y) {
    std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    return std::memcmp(before + at, after + at, row_bytes) != 0;
  };
  // Whole rows by memcmp first: most retraces change nothing or a few rows.
  int top = 0;
  while (top < height && !row_differs(top)) ++top;
  // Past this point some row differs, which is what stops the scan for bottom.
  if (top == height) return {};
  int bottom = height - 1;
  while (!row_differs(bottom)) --bottom;

  int left = width;
  int right = -1;
  // Each row is scanned only outside the edges found so far: changes at columns 3 and 6 give left
  // 3, width 4.
  for (int y = top; y <= bottom; ++y) {
    std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    const Byte* a = before + at;
    const Byte* b = after + at;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    if (x < left) left = x;
    x = width - 1;
    while (x > right && a[x] == b[x]) --x;
    if (x > right) right = x;
  }
  return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace platform
