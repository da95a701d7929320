/*
 * Finds the bounds of what changed between two frames and copies such a rectangle. ChangedRect
 * narrows the rows from top and bottom, then widens the column bounds row by row. Its two search
 * helpers look only outside the bounds found so far.
 */
#include "platform/video/frame_diff.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest one");

std::uint64_t Word64(const Byte* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The first x in [from, to) where the rows differ, or `to`.
int FirstDifference(const Byte* a, const Byte* b, int from, int to) {
  int x = from;
  for (; x + 8 <= to; x += 8) {
    // If the lowest set bit is bit 19, 19 / 8 gives byte 2 of the word, so the answer is x + 2.
    if (std::uint64_t diff = Word64(a + x) ^ Word64(b + x)) return x + std::countr_zero(diff) / 8;
  }
  for (; x < to; ++x)
    if (a[x] != b[x]) return x;
  return to;
}

// The last x in [from, to) where the rows differ, or from - 1.
int LastDifference(const Byte* a, const Byte* b, int from, int to) {
  int x = to;
  for (; x - 8 >= from; x -= 8) {
    // With x = 16 and only byte 10 different, the word covers 8 to 15 and has 40 to 47 leading
    // zeros, so 16 - 1 - 5 = 10.
    if (std::uint64_t diff = Word64(a + x - 8) ^ Word64(b + x - 8)) return x - 1 - std::countl_zero(diff) / 8;
  }
  for (; x > from; --x)
    if (a[x - 1] != b[x - 1]) return x - 1;
  return from - 1;
}

}  // namespace

PixelRect ChangedRect(const Byte* before, const Byte* after, int width, int height) {
  const auto row_bytes = static_cast<std::size_t>(width);
  auto row_differs = [&](int y) {
    std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    return std::memcmp(before + at, after + at, row_bytes) != 0;
  };
  int top = 0;
  while (top < height && !row_differs(top)) ++top;
  // Past this point some row differs, so the search for bottom stops at top at the latest.
  if (top == height) return {};
  int bottom = height - 1;
  while (!row_differs(bottom)) --bottom;

  // The bounds start inside out so that row top, which differs, sets both.
  int left = width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    const Byte* a = before + at;
    const Byte* b = after + at;
    // Most rows move neither bound: one memcmp each side says so.
    if (left > 0 && std::memcmp(a, b, static_cast<std::size_t>(left)) != 0) left = FirstDifference(a, b, 0, left);
    if (right < width - 1 && std::memcmp(a + right + 1, b + right + 1, static_cast<std::size_t>(width - right - 1)) != 0)
      right = LastDifference(a, b, right + 1, width);
  }
  return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

// Nothing is clipped, so rect must lie inside both pictures; a height of 0 copies nothing.
void CopyRect(const PixelRect& rect, const Byte* from, Byte* to, int width) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(rect.x);
    std::memcpy(to + at, from + at, static_cast<std::size_t>(rect.width));
  }
}

}  // namespace platform
