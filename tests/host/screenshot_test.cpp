// Numbered screenshot pairs: the numbering never overwrites, and both pictures are right.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_files.h"
#include "platform/capture/dac.h"
#include "platform/capture/screenshot.h"
#include "platform/pc/video_data.h"

namespace {

using testing_support::CaptureDir;
using testing_support::ReadIndexedPng;

using ScreenshotTest = CaptureDir;

// Checks how screenshots get their numbers and what the two PNGs of a pair hold. The numbering
// tests work through file names alone, so Touch's empty files are enough to stand for earlier
// screenshots. The saving tests build a screen in memory, save it into the fixture's directory and
// read both files back, comparing palette indices pixel by pixel. That directory is the state that
// carries over between saves: what one call leaves there decides the next call's number.
void Touch(const std::string& path) { testing_support::WriteText(path, ""); }

TEST_F(ScreenshotTest, NextNumberFollowsTheHighestOfTheProgramsOwn) {
  struct Case {
    std::vector<std::string> present;
    int next;
  };
  // A number counts even if just one file of its pair is present, as with 7 here, and it may have
  // more than four digits. In the last case no name counts, each for its own reason: another
  // program, too few digits, a wrong ending, a longer prefix or an unknown suffix.
  const Case cases[] = {
      {{}, 1},
      {{"demo-0001.png", "demo-0001-4x3.png"}, 2},
      {{"demo-0002.png", "demo-0007-4x3.png", "demo-0004.png"}, 8},  // gaps are not refilled
      {{"demo-12345.png"}, 12346},
      {{"palview-0009.png", "demo-01.png", "demo-0003.png.part", "demo-0005.txt", "demox-0006.png",
        "demo-0007-big.png"},
       1},
  };
  for (const Case& c : cases) {
    // Each case needs an empty directory, or the files of the case before would raise its number.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const std::string& file : c.present) Touch(path(file));
    EXPECT_EQ(platform::NextScreenshotNumber(dir_.string(), "demo"), c.next) << ::testing::PrintToString(c.present);
  }
}

TEST_F(ScreenshotTest, SavesNumberedPairsWithoutOverwriting) {
  std::vector<platform::Byte> screen(320 * 200);
  // Neighbours differ by 7 along a row and by 193 (mod 256) down a column, so a picture shifted by
  // one pixel either way cannot match.
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<platform::Byte>(i * 7 + i / 320);
  const platform::Palette& palette = platform::kDefaultPalette;
  testing_support::WriteText(path("demo-0002.png"), "someone's own");

  const platform::ScreenPicture picture_of_screen{320, 200, screen, palette};
  auto first = platform::SaveScreenshot(dir_.string(), "demo", picture_of_screen);
  auto second = platform::SaveScreenshot(dir_.string(), "demo", picture_of_screen);
  EXPECT_EQ(first.picture, path("demo-0003.png"));
  EXPECT_EQ(first.view, path("demo-0003-4x3.png"));
  EXPECT_EQ(second.picture, path("demo-0004.png"));
  EXPECT_EQ(second.view, path("demo-0004-4x3.png"));
  EXPECT_EQ(testing_support::ReadText(path("demo-0002.png")), "someone's own");
  EXPECT_EQ(files(), (std::vector<std::string>{"demo-0002.png", "demo-0003-4x3.png", "demo-0003.png",
                                               "demo-0004-4x3.png", "demo-0004.png"}))
      << "no temporary file is left";

  auto picture = ReadIndexedPng(first.picture);
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  EXPECT_EQ(picture.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_TRUE(picture.pixels == screen);
  ASSERT_EQ(picture.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(picture.palette[i].red, platform::Dac6To8(palette[i].r)) << i;
    EXPECT_EQ(picture.palette[i].blue, platform::Dac6To8(palette[i].b)) << i;
  }

  auto view = ReadIndexedPng(first.view);
  ASSERT_EQ(view.width, 1600);
  ASSERT_EQ(view.height, 1200);
  EXPECT_EQ(view.palette.size(), 256u);
  int wrong = 0;
  // For example, x = 7, y = 13 must show column 1 of row 2, index 641.
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x)
      wrong += view.pixels[static_cast<std::size_t>(y * 1600 + x)] != screen[static_cast<std::size_t>(y / 6 * 320 + x / 5)];
  EXPECT_EQ(wrong, 0) << "each pixel is a 5 x 6 block";
}

// A text screen is saved at its own 720x400, and its 4:3 view takes, for each of its pixels,
// the one under it: 9-dot cells spread over 1600 columns without blending.
TEST_F(ScreenshotTest, ATextScreenKeepsItsSize) {
  platform::ScreenPicture text{720, 400, std::vector<platform::Byte>(720 * 400), platform::kDefaultPalette};
  // Values run from 0 to 23: the dot within its 9-dot cell plus the row modulo 16.
  for (std::size_t i = 0; i < text.pixels.size(); ++i) text.pixels[i] = static_cast<platform::Byte>(i % 720 % 9 + i / 720 % 16);
  auto paths = platform::SaveScreenshot(dir_.string(), "demo", text);
  auto picture = ReadIndexedPng(paths.picture);
  EXPECT_EQ(picture.width, 720);
  EXPECT_EQ(picture.height, 400);
  EXPECT_TRUE(picture.pixels == text.pixels);
  auto view = ReadIndexedPng(paths.view);
  ASSERT_EQ(view.width, 1600);
  ASSERT_EQ(view.height, 1200);
  int wrong = 0;
  // Rows repeat exactly three times, but columns two or three times: x = 0 to 2 show column 0, x =
  // 3 and 4 column 1. Multiplying before dividing matters, as x / 1600 alone is always 0.
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x)
      wrong += view.pixels[static_cast<std::size_t>(y * 1600 + x)] !=
               text.pixels[static_cast<std::size_t>(y / 3 * 720 + x * 720 / 1600)];
  EXPECT_EQ(wrong, 0);
}

TEST_F(ScreenshotTest, ADirectoryThatCannotBeWrittenIsAnError) {
  const platform::ScreenPicture screen{320, 200, std::vector<platform::Byte>(320 * 200, 1), platform::kDefaultPalette};
  EXPECT_THROW(platform::SaveScreenshot(path("missing"), "demo", screen),
               std::runtime_error);
  // The failed save must not create the missing directory either.
  EXPECT_TRUE(files().empty());
}

}  // namespace
