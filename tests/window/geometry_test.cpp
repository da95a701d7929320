#include "platform/host/window_geometry.h"

#include <gtest/gtest.h>

namespace {

using platform::FitPicture;
using platform::InitialWindowSize;
using platform::PictureAspect;
using platform::PictureLayout;
using platform::WindowSize;

struct FitCase {
  int window_width;
  int window_height;
  PictureAspect aspect;
  PictureLayout expected;  // x, y, width, height, prescale_x, prescale_y
};

TEST(FitPicture, LargestPictureOfTheAspectCentredWithWholeMultiplesFirst) {
  const FitCase cases[] = {
      // 4:3: the exact views of a VGA monitor, 5x6 and 10x12 per pixel.
      {1600, 1200, PictureAspect::Vga4x3, {0, 0, 1600, 1200, 5, 6}},
      {3200, 2400, PictureAspect::Vga4x3, {0, 0, 3200, 2400, 10, 12}},
      // 4:3 at 4x: 4 across, 4.8 down, so 4x5 sharp and then smoothed down to 960 rows.
      {1280, 960, PictureAspect::Vga4x3, {0, 0, 1280, 960, 4, 5}},
      // Too wide: bars left and right. Too tall: bars above and below.
      {1920, 1080, PictureAspect::Vga4x3, {240, 0, 1440, 1080, 5, 6}},
      {1280, 1024, PictureAspect::Vga4x3, {0, 32, 1280, 960, 4, 5}},
      // Odd sizes round to the nearest pixel and centre with the spare pixel on the right.
      {1000, 700, PictureAspect::Vga4x3, {33, 0, 933, 700, 3, 4}},
      // Smaller than the screen itself: shrunk, never a multiple below 1.
      {160, 120, PictureAspect::Vga4x3, {0, 0, 160, 120, 1, 1}},
      // Square pixels: 8:5, exact at whole multiples.
      {1280, 960, PictureAspect::Square, {0, 80, 1280, 800, 4, 4}},
      {640, 400, PictureAspect::Square, {0, 0, 640, 400, 2, 2}},
      {1920, 1080, PictureAspect::Square, {96, 0, 1728, 1080, 6, 6}},
      // No room at all.
      {0, 600, PictureAspect::Vga4x3, {0, 0, 0, 0, 1, 1}},
      {800, -5, PictureAspect::Square, {0, 0, 0, 0, 1, 1}},
      {1, 1, PictureAspect::Vga4x3, {0, 0, 1, 1, 1, 1}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height
                                    << (c.aspect == PictureAspect::Square ? " square" : " 4:3"));
    const PictureLayout got = FitPicture(c.window_width, c.window_height, c.aspect);
    EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.width << "x" << got.height << " prescale "
                               << got.prescale_x << "x" << got.prescale_y;
  }
}

TEST(FitPicture, SmoothStepIsIdentityExactlyAtWholeMultiples) {
  EXPECT_TRUE(FitPicture(1600, 1200, PictureAspect::Vga4x3).exact());
  EXPECT_TRUE(FitPicture(1280, 800, PictureAspect::Square).exact());
  EXPECT_FALSE(FitPicture(1280, 960, PictureAspect::Vga4x3).exact());
  EXPECT_FALSE(FitPicture(1000, 625, PictureAspect::Square).exact());
}

TEST(FitPicture, ThePrescaledScreenIsNeverSmallerNorAWholePixelLarger) {
  // The smooth step only shrinks, by less than one screen pixel per screen pixel.
  for (int width = 100; width <= 2000; width += 37) {
    for (int height = 100; height <= 1600; height += 41) {
      for (PictureAspect aspect : {PictureAspect::Vga4x3, PictureAspect::Square}) {
        const PictureLayout l = FitPicture(width, height, aspect);
        ASSERT_LE(l.x + l.width, width);
        ASSERT_LE(l.y + l.height, height);
        ASSERT_TRUE(l.width == width || l.height == height) << width << "x" << height;
        ASSERT_GE(320 * l.prescale_x, l.width);
        ASSERT_GE(200 * l.prescale_y, l.height);
        ASSERT_TRUE(l.prescale_x == 1 || 320 * (l.prescale_x - 1) < l.width);
        ASSERT_TRUE(l.prescale_y == 1 || 200 * (l.prescale_y - 1) < l.height);
      }
    }
  }
}

struct StartCase {
  int usable_width;
  int usable_height;
  PictureAspect aspect;
  WindowSize expected;
};

TEST(InitialWindowSize, FourTimesThePictureOrTheLargestWholeMultipleThatFits) {
  const StartCase cases[] = {
      {1920, 1050, PictureAspect::Vga4x3, {1280, 960}},
      {1280, 960, PictureAspect::Vga4x3, {1280, 960}},
      {1279, 960, PictureAspect::Vga4x3, {960, 720}},
      {1366, 736, PictureAspect::Vga4x3, {960, 720}},
      {800, 560, PictureAspect::Vga4x3, {640, 480}},
      {1920, 1050, PictureAspect::Square, {1280, 800}},
      {1366, 736, PictureAspect::Square, {960, 600}},
      {1024, 600, PictureAspect::Square, {960, 600}},
      // A desktop smaller than the screen: the largest picture that it holds.
      {300, 200, PictureAspect::Vga4x3, {267, 200}},
      {0, 0, PictureAspect::Vga4x3, {1, 1}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usable_width << "x" << c.usable_height);
    const WindowSize got = InitialWindowSize(c.usable_width, c.usable_height, c.aspect);
    EXPECT_EQ(got, c.expected) << got.width << "x" << got.height;
  }
}

}  // namespace
