/*
 * Works out where a picture of fixed shape goes in a window, and how large that window should
 * first be. FitPicture finds the largest centred rectangle of the shape, and InitialWindowSize
 * falls back on it when no whole multiple of the base size fits.
 */
#include "platform/host/window_geometry.h"

#include <algorithm>

namespace platform {

namespace {

// The picture's shape as width : height.
struct Shape {
  int width;
  int height;
};

constexpr Shape ShapeOf(PictureAspect aspect) {
  return aspect == PictureAspect::Vga4x3 ? Shape{4, 3} : Shape{8, 5};
}

// Rounds up for a positive `b` and a non-negative `a`: 640 by 320 gives 2, 641 gives 3.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

PictureLayout FitPicture(int window_width, int window_height, PictureAspect aspect) {
  PictureLayout layout;
  if (window_width <= 0 || window_height <= 0) return layout;
  const Shape shape = ShapeOf(aspect);
  const long long w = window_width;
  const long long h = window_height;
  long long width = w;
  long long height = h;
  // Compares the two shapes without dividing. A 1000x600 window at 4:3 has 3000 > 2400, so the
  // height limits: the picture is 800x600 at x = 100, with both prescales 3.
  if (w * shape.height <= h * shape.width) {
    height = (w * shape.height + shape.width / 2) / shape.width;  // rounded to the nearest
  } else {
    width = (h * shape.width + shape.height / 2) / shape.height;
  }
  if (width <= 0 || height <= 0) return layout;
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  layout.x = (window_width - layout.width) / 2;
  layout.y = (window_height - layout.height) / 2;
  layout.prescale_x = std::max(1, CeilDiv(layout.width, 320));
  layout.prescale_y = std::max(1, CeilDiv(layout.height, 200));
  return layout;
}

WindowSize InitialWindowSize(int usable_width, int usable_height, PictureAspect aspect) {
  const WindowSize base = aspect == PictureAspect::Vga4x3 ? WindowSize{320, 240} : WindowSize{320, 200};
  // For 4:3 in 1280x928, four times needs 960 rows, so three times is taken: 960x720.
  for (int times = 4; times >= 1; --times) {
    if (base.width * times <= usable_width && base.height * times <= usable_height)
      return WindowSize{base.width * times, base.height * times};
  }
  PictureLayout fit = FitPicture(usable_width, usable_height, aspect);
  return WindowSize{std::max(fit.width, 1), std::max(fit.height, 1)};
}

}  // namespace platform
