// The changed rectangle between two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/video/frame_diff.h"

namespace {

using platform::PixelRect;

TEST(FrameDiff, ChangedRectBoundsEveryChangedPixel) {
  constexpr int kWidth = 9;
  constexpr int kHeight = 5;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // (x, y)
    PixelRect rect;
  };
  // A rect is x, y, width and height with both end pixels counted: the diagonal spans columns 2 to
  // 5 and rows 1 to 3, so it is 4 by 3. No change gives the value-initialised rect.
  const Case cases[] = {
      {"none", {}, {}},
      {"top left", {{0, 0}}, {0, 0, 1, 1}},
      {"bottom right", {{8, 4}}, {8, 4, 1, 1}},
      {"top right and bottom left", {{8, 0}, {0, 4}}, {0, 0, 9, 5}},
      {"one inner pixel", {{4, 2}}, {4, 2, 1, 1}},
      {"a diagonal", {{2, 1}, {3, 2}, {5, 3}}, {2, 1, 4, 3}},
      {"the widest row is not the first", {{4, 1}, {1, 2}, {7, 2}, {4, 3}}, {1, 1, 7, 3}},
      {"a last column", {{8, 1}, {8, 2}, {8, 3}}, {8, 1, 1, 3}},
      {"rows apart, unchanged rows between", {{3, 0}, {6, 4}}, {3, 0, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<platform::Byte> before(kWidth * kHeight, 7);
    std::vector<platform::Byte> after = before;
    // Rows lie end to end, so (8, 4) is byte 4 * 9 + 8 = 44, the last of the 45.
    for (auto [x, y] : c.changed) after[static_cast<std::size_t>(y * kWidth + x)] = 8;
    EXPECT_EQ(platform::ChangedRect(before.data(), after.data(), kWidth, kHeight), c.rect) << c.name;
    // The order of the two frames must not matter, whether a pixel's value rises or falls.
    EXPECT_EQ(platform::ChangedRect(after.data(), before.data(), kWidth, kHeight), c.rect) << c.name << ", reversed";
  }
}

// Eight pixels are compared at once: a change at every place within a word, on rows
// that are a whole number of words wide and on rows that end in a part of one.
TEST(FrameDiff, FindsEachPixelOfAWord) {
  // 320 is forty whole words; 21 is two words and five pixels over.
  for (int width : {320, 21}) {
    for (int x = 0; x < width; ++x) {
      // -1 leaves the third row unchanged. The others put a second change in the first word, in
      // the second or at the row's end, on either side of x or right below it.
      for (int second : {-1, 0, 5, 8, 13, width - 1}) {
        std::vector<platform::Byte> before(static_cast<std::size_t>(width) * 3, 0);
        std::vector<platform::Byte> after = before;
        after[static_cast<std::size_t>(width + x)] = 1;
        PixelRect expected{x, 1, 1, 1};
        if (second >= 0) {
          after[static_cast<std::size_t>(2 * width + second)] = 1;
          int left = std::min(x, second);
          // With x 10 and second 5 the change runs from column 5 to 10, so the width is 10 - 5 + 1
          // = 6, over rows 1 and 2.
          expected = PixelRect{left, 1, std::max(x, second) - left + 1, 2};
        }
        EXPECT_EQ(platform::ChangedRect(before.data(), after.data(), width, 3), expected)
            << "width " << width << ", x " << x << ", second row's x " << second;
      }
    }
  }
}

TEST(FrameDiff, CopyRectCopiesOnlyTheRect) {
  std::vector<platform::Byte> from(6 * 4, 9);
  std::vector<platform::Byte> to(6 * 4, 0);
  platform::CopyRect(PixelRect{1, 2, 3, 2}, from.data(), to.data(), 6);
  // The rect covers columns 1 to 3 and rows 2 and 3. Row 3 is the buffer's last, so the check on y
  // needs no upper bound.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(to[static_cast<std::size_t>(y * 6 + x)], (x >= 1 && x <= 3 && y >= 2) ? 9 : 0) << x << "," << y;
}

TEST(FrameDiff, FullScreenChange) {
  std::vector<platform::Byte> before(320 * 200, 0);
  std::vector<platform::Byte> after(320 * 200, 1);
  PixelRect rect = platform::ChangedRect(before.data(), after.data(), 320, 200);
  EXPECT_EQ(rect, (PixelRect{0, 0, 320, 200}));
  // A frame compared with itself has no changed pixel, and the rect must say so through empty().
  EXPECT_TRUE(platform::ChangedRect(before.data(), before.data(), 320, 200).empty());
}

}  // namespace
