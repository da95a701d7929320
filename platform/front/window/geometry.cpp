/*
 * Integer arithmetic that fits a picture into a window, chooses the window's first size and finds
 * the rows to redraw. The functions share no state; InitialWindowSize falls back on FitPicture,
 * which takes its proportions from ShapeOf.
 */
#include "platform/front/window/geometry.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The picture's shape as width : height.
struct Shape {
  int width;
  int height;
};

Shape ShapeOf(PictureAspect aspect, int picture_width, int picture_height) {
  if (aspect == PictureAspect::Vga4x3 || picture_width <= 0 || picture_height <= 0) return Shape{4, 3};
  return Shape{picture_width, picture_height};
}

}  // namespace

PictureLayout FitPicture(int window_width, int window_height, int picture_width, int picture_height,
                         PictureAspect aspect) {
  PictureLayout layout;
  if (window_width <= 0 || window_height <= 0) return layout;
  const Shape shape = ShapeOf(aspect, picture_width, picture_height);
  const long long w = window_width;
  const long long h = window_height;
  long long width = w;
  long long height = h;
  // Cross-multiplying compares the proportions without division, in long long so the products
  // cannot overflow int. A 1000x600 window at 4:3 gives 3000 > 2400, so the height limits and the
  // width becomes 800.
  if (w * shape.height <= h * shape.width) {
    height = (w * shape.height + shape.width / 2) / shape.width;  // rounded to the nearest
  } else {
    width = (h * shape.width + shape.height / 2) / shape.height;
  }
  // Rounding can reach zero: a 320x100 picture with square pixels in a window 1 wide gets height
  // (100 + 160) / 320 = 0.
  if (width <= 0 || height <= 0) return layout;
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  layout.x = (window_width - layout.width) / 2;
  layout.y = (window_height - layout.height) / 2;
  return layout;
}

WindowSize InitialWindowSize(int usable_width, int usable_height, PictureAspect aspect) {
  const WindowSize base = aspect == PictureAspect::Vga4x3 ? WindowSize{320, 240} : WindowSize{320, 200};
  for (int times = 4; times >= 1; --times) {
    if (base.width * times <= usable_width && base.height * times <= usable_height)
      return WindowSize{base.width * times, base.height * times};
  }
  PictureLayout fit = FitPicture(usable_width, usable_height, 320, 200, aspect);
  // An empty fit still yields a window of at least 1x1.
  return WindowSize{std::max(fit.width, 1), std::max(fit.height, 1)};
}

RowSpan ChangedRows(const ScreenPicture& shown, const ScreenPicture& next) {
  RowSpan rows{0, next.height};
  // Equal sizes must be established first, because the row comparison uses one offset for both
  // pictures.
  if (next.width != shown.width || next.height != shown.height || next.palette != shown.palette) return rows;
  const auto width = static_cast<std::size_t>(next.width);
  const auto same = [&](int row) {
    const std::size_t at = static_cast<std::size_t>(row) * width;
    return std::memcmp(&next.pixels[at], &shown.pixels[at], width) == 0;
  };
  while (rows.first < rows.end && same(rows.first)) ++rows.first;
  while (rows.end > rows.first && same(rows.end - 1)) --rows.end;
  // If only rows 3 and 7 differ this is [3, 8); identical pictures leave first equal to end.
  return rows;
}

}  // namespace platform
