#include "platform/capture/recording_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// The picture's column shown at the frame's column `x`.
int SourceColumn(int x, int frame_width, int picture_width) {
  // Text cells are 9 dots wide and their fonts 8: the ninth repeats the eighth column or is
  // blank, so leaving it out keeps every glyph whole, at 8 dots a cell.
  if (picture_width == kTextPictureWidth && frame_width == kTextPictureWidth / 9 * 8) return x / 8 * 9 + x % 8;
  return x * picture_width / frame_width;
}

// The frame's part [first, last) whose sources fall in [from, to): the tables only grow.
std::pair<int, int> Covering(const std::vector<int>& source, int from, int to) {
  auto first = std::lower_bound(source.begin(), source.end(), from);
  auto last = std::lower_bound(first, source.end(), to);
  return {static_cast<int>(first - source.begin()), static_cast<int>(last - source.begin())};
}

// Writes each of the `count` pixels from `source` twice, side by side.
void DoublePixels(const Byte* source, std::size_t count, Byte* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto pair = static_cast<std::uint16_t>(source[i] * 0x0101u);
    std::memcpy(out + 2 * i, &pair, sizeof pair);
  }
}

}  // namespace

RecordingFrame::RecordingFrame(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
      source_x_(static_cast<std::size_t>(width)),
      source_y_(static_cast<std::size_t>(height)) {}

PixelRect RecordingFrame::lay_out(const ScreenPicture& picture, const PixelRect& changed) {
  if (!laid_for(picture)) {
    for (int x = 0; x < width_; ++x) source_x_[static_cast<std::size_t>(x)] = SourceColumn(x, width_, picture.width);
    for (int y = 0; y < height_; ++y) source_y_[static_cast<std::size_t>(y)] = y * picture.height / height_;
    laid_width_ = picture.width;
    laid_height_ = picture.height;
  }
  auto [left, right] = Covering(source_x_, changed.x, changed.x + changed.width);
  auto [top, bottom] = Covering(source_y_, changed.y, changed.y + changed.height);
  if (left >= right || top >= bottom) return {};
  const auto row_bytes = static_cast<std::size_t>(width_);
  const int* columns = source_x_.data();
  // Each pixel twice: the changed part starts and ends on a pixel's pair.
  const bool doubled = 2 * picture.width == width_;
  for (int y = top; y < bottom; ++y) {
    Byte* row = pixels_.data() + static_cast<std::size_t>(y) * row_bytes;
    const int source_row = source_y_[static_cast<std::size_t>(y)];
    if (y > top && source_row == source_y_[static_cast<std::size_t>(y - 1)]) {
      std::memcpy(row + left, row - row_bytes + left, static_cast<std::size_t>(right - left));  // a doubled row
      continue;
    }
    const Byte* source =
        picture.pixels.data() + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(picture.width);
    if (doubled) {
      DoublePixels(source + left / 2, static_cast<std::size_t>(right - left) / 2, row + left);
    } else {
      for (int x = left; x < right; ++x) row[x] = source[columns[x]];
    }
  }
  return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace platform
