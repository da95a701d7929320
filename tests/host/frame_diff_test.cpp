// The changed rectangle between two frames.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/capture/frame_diff.h"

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
    for (auto [x, y] : c.changed) after[static_cast<std::size_t>(y * kWidth + x)] = 8;
    EXPECT_EQ(platform::ChangedRect(before.data(), after.data(), kWidth, kHeight), c.rect) << c.name;
    EXPECT_EQ(platform::ChangedRect(after.data(), before.data(), kWidth, kHeight), c.rect) << c.name << ", reversed";
  }
}

TEST(FrameDiff, FullScreenChange) {
  std::vector<platform::Byte> before(320 * 200, 0);
  std::vector<platform::Byte> after(320 * 200, 1);
  PixelRect rect = platform::ChangedRect(before.data(), after.data(), 320, 200);
  EXPECT_EQ(rect, (PixelRect{0, 0, 320, 200}));
  EXPECT_TRUE(platform::ChangedRect(before.data(), before.data(), 320, 200).empty());
}

}  // namespace
