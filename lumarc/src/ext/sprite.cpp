// Copies of surfaces: the part that shows is found first (the part within its source,
// flipped, placed, and cut to the target), then each row is one copy: a memcpy, a
// reversed copy, or a masked one that keeps the target's pixel where the source holds the
// transparent colour. On the screen a row is one block move, charged at the bus's pace.
#include "lumarc/ext/sprite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "canvas.h"
#include "platform/runtime.h"

namespace lumarc {

namespace {

using detail::Canvas;
using detail::Path;

// The columns (or rows) i of a part of `size` whose source pixel `source_first` + i lies
// in the source's `source_size` and whose place on the target, `first` + i (or, flipped,
// `first` + size - 1 - i), lies in the target's `target_size`: i from `begin` to `end`.
struct Range {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};
Range Visible(std::int64_t first, std::int64_t size, std::int64_t source_first, int source_size, int target_size,
              bool flip) {
  std::int64_t begin = std::max<std::int64_t>({0, -source_first, flip ? size - target_size + first : -first});
  std::int64_t end = std::min<std::int64_t>({size, source_size - source_first, flip ? size + first : target_size - first});
  return end > begin ? Range{begin, end} : Range{};
}

// One row of n pixels from `from` into `to`, reversed when flipped, leaving out the
// transparent colour when there is one. The loops only store: the mask is all ones where
// the source pixel is drawn.
template <bool kFlip, bool kKeyed>
void CopyRow(Byte* to, const Byte* from, std::int64_t n, Byte key) {
  if constexpr (!kFlip && !kKeyed) {
    std::memcpy(to, from, static_cast<std::size_t>(n));
  } else {
    for (std::int64_t k = 0; k < n; ++k) {
      const Byte pixel = kFlip ? from[n - 1 - k] : from[k];
      if constexpr (kKeyed) {
        const auto drawn = static_cast<Byte>(-static_cast<int>(pixel != key));
        to[k] = static_cast<Byte>((to[k] & ~drawn) | (pixel & drawn));
      } else {
        to[k] = pixel;
      }
    }
  }
}

template <bool kFlip, bool kKeyed>
void CopyRows(const Canvas& canvas, const Surface& source, std::int64_t target_x, std::int64_t source_x,
              std::int64_t n, std::int64_t first_row, std::int64_t rows, std::int64_t source_y, std::int64_t row_step,
              Byte key) {
  for (std::int64_t j = 0; j < rows; ++j) {
    const Byte* from = source.data() + (source_y + j) * source.width() + source_x;
    const auto row = static_cast<int>(first_row + j * row_step);
    CopyRow<kFlip, kKeyed>(canvas.at(static_cast<int>(target_x), row), from, n, key);
    canvas.ChargeBlock(static_cast<std::uint64_t>(n));
  }
}

}  // namespace

void Blit(Target target, int x, int y, const Surface& source, const BlitOptions& options) {
  BlitPart(target, x, y, source, 0, 0, source.width(), source.height(), options);
}

void BlitPart(Target target, int x, int y, const Surface& source, int source_x, int source_y, int width, int height,
              const BlitOptions& options) {
  if (!target.is_screen() && target.surface_pixels() == source.data() && source.data() != nullptr) {
    const Surface before = source;  // onto itself: from the pixels as they were
    return BlitPart(target, x, y, before, source_x, source_y, width, height, options);
  }
  const Canvas canvas(target);
  const Range columns = Visible(x, width, source_x, source.width(), canvas.width(), options.flip_x);
  const Range rows = Visible(y, height, source_y, source.height(), canvas.height(), options.flip_y);
  if (columns.end == columns.begin || rows.end == rows.begin) return;
  const std::int64_t n = columns.end - columns.begin;
  const std::int64_t count = rows.end - rows.begin;
  // Part column i lands at x + i, or flipped at x + width - 1 - i: the leftmost pixel
  // drawn comes from the last visible column.
  const std::int64_t target_x = options.flip_x ? std::int64_t{x} + width - columns.end : std::int64_t{x} + columns.begin;
  const std::int64_t first_row = options.flip_y ? std::int64_t{y} + height - 1 - rows.begin : std::int64_t{y} + rows.begin;
  const std::int64_t row_step = options.flip_y ? -1 : 1;
  const std::int64_t from_x = source_x + columns.begin;
  const std::int64_t from_y = source_y + rows.begin;
  const bool keyed = options.transparent >= 0 && options.transparent <= 255;
  const auto key = static_cast<Byte>(keyed ? options.transparent : 0);

  if (canvas.path() == Path::kBios) {
    // A call for each pixel drawn: the transparent ones are not handed to the BIOS at all.
    const std::int64_t column_step = options.flip_x ? -1 : 1;
    for (std::int64_t j = 0; j < count; ++j) {
      const Byte* from = source.data() + (from_y + j) * source.width() + from_x + (options.flip_x ? n - 1 : 0);
      const auto row = static_cast<Word>(first_row + j * row_step);
      for (std::int64_t k = 0; k < n; ++k) {
        const Byte pixel = from[k * column_step];
        if (!keyed || pixel != key) BiosPlot(static_cast<Word>(target_x + k), row, pixel);
      }
    }
    return;
  }
  if (options.flip_x) {
    (keyed ? CopyRows<true, true> : CopyRows<true, false>)(canvas, source, target_x, from_x, n, first_row, count, from_y,
                                                          row_step, key);
  } else {
    (keyed ? CopyRows<false, true> : CopyRows<false, false>)(canvas, source, target_x, from_x, n, first_row, count,
                                                            from_y, row_step, key);
  }
}

}  // namespace lumarc
