#include "platform/capture/dac.h"

#include <gtest/gtest.h>

namespace {

// The one rule by which a 6-bit DAC level reaches the screen and the image files.
TEST(Dac6To8, EveryLevelIsTheNearestEightBitLevelFromBlackToFullWhite) {
  EXPECT_EQ(platform::Dac6To8(0), 0);
  EXPECT_EQ(platform::Dac6To8(63), 255);
  int previous = -1;
  for (int v = 0; v <= 63; ++v) {
    SCOPED_TRACE(v);
    const int out = platform::Dac6To8(static_cast<platform::Byte>(v));
    // Nearest: |out - v * 255 / 63| <= 1/2, in whole numbers.
    EXPECT_LE(2 * std::abs(out * 63 - v * 255), 63);
    // Strictly rising: 64 distinct levels, no two DAC levels show alike.
    EXPECT_GT(out, previous);
    previous = out;
  }
}

TEST(Dac6To8, KnownLevels) {
  const int cases[][2] = {{1, 4}, {2, 8}, {16, 65}, {31, 125}, {32, 130}, {42, 170}, {62, 251}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::Dac6To8(static_cast<platform::Byte>(c[0])), c[1]) << "level " << c[0];
}

}  // namespace
