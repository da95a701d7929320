#include "platform/front/window/geometry.h"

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
  int picture_width;
  int picture_height;
  PictureAspect aspect;
  PictureLayout expected;  // x, y, width, height
};

TEST(FitPicture, LargestPictureOfTheAspectCentred) {
  const FitCase cases[] = {
      // 4:3: the exact views of a VGA monitor, 5x6 and 10x12 per pixel of mode 13h.
      {1600, 1200, 320, 200, PictureAspect::Vga4x3, {0, 0, 1600, 1200}},
      {3200, 2400, 320, 200, PictureAspect::Vga4x3, {0, 0, 3200, 2400}},
      {1280, 960, 320, 200, PictureAspect::Vga4x3, {0, 0, 1280, 960}},
      // Too wide: bars left and right. Too tall: bars above and below.
      {1920, 1080, 320, 200, PictureAspect::Vga4x3, {240, 0, 1440, 1080}},
      {1280, 1024, 320, 200, PictureAspect::Vga4x3, {0, 32, 1280, 960}},
      // Odd sizes round to the nearest pixel and centre with the spare pixel on the right.
      {1000, 700, 320, 200, PictureAspect::Vga4x3, {33, 0, 933, 700}},
      // Smaller than the screen itself: shrunk.
      {160, 120, 320, 200, PictureAspect::Vga4x3, {0, 0, 160, 120}},
      // The text screen is 4:3 on the monitor too.
      {1280, 1024, 720, 400, PictureAspect::Vga4x3, {0, 32, 1280, 960}},
      {1440, 800, 720, 400, PictureAspect::Vga4x3, {186, 0, 1067, 800}},
      // Square pixels: the picture's own shape, 8:5 for 13h and 9:5 for text.
      {1280, 960, 320, 200, PictureAspect::Square, {0, 80, 1280, 800}},
      {640, 400, 320, 200, PictureAspect::Square, {0, 0, 640, 400}},
      {1920, 1080, 320, 200, PictureAspect::Square, {96, 0, 1728, 1080}},
      {1280, 960, 720, 400, PictureAspect::Square, {0, 124, 1280, 711}},
      {1440, 800, 720, 400, PictureAspect::Square, {0, 0, 1440, 800}},
      // No room at all.
      {0, 600, 320, 200, PictureAspect::Vga4x3, {0, 0, 0, 0}},
      {800, -5, 320, 200, PictureAspect::Square, {0, 0, 0, 0}},
      {1, 1, 320, 200, PictureAspect::Vga4x3, {0, 0, 1, 1}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height << " for " << c.picture_width << "x"
                                    << c.picture_height << (c.aspect == PictureAspect::Square ? " square" : " 4:3"));
    const PictureLayout got = FitPicture(c.window_width, c.window_height, c.picture_width, c.picture_height, c.aspect);
    EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.width << "x" << got.height;
  }
}

TEST(FitPicture, ThePictureFillsOneSideAndStaysInside) {
  for (int width = 100; width <= 2000; width += 37) {
    for (int height = 100; height <= 1600; height += 41) {
      for (PictureAspect aspect : {PictureAspect::Vga4x3, PictureAspect::Square}) {
        for (const WindowSize picture : {WindowSize{320, 200}, WindowSize{720, 400}}) {
          const PictureLayout l = FitPicture(width, height, picture.width, picture.height, aspect);
          ASSERT_GE(l.x, 0);
          ASSERT_GE(l.y, 0);
          ASSERT_LE(l.x + l.width, width);
          ASSERT_LE(l.y + l.height, height);
          ASSERT_TRUE(l.width == width || l.height == height) << width << "x" << height;
        }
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
