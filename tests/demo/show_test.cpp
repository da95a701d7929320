#include "demo/show.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "demo/frame.h"
#include "lumarc/pixels.h"
#include "lumarc/text.h"
#include "show_reference.h"
#include "test_machine.h"

namespace {

using demo_test::ExpectRandomPhases;
using demo_test::kMs;
using demo_test::kUs;
using demo_test::LogoPicture;
using demo_test::Picture;
using demo_test::RecordingHost;
using demo_test::Reference;
using demo_test::SamePicture;
using demo_test::ScreenOf;
using testing_support::TestMachine;

// The pauses before the first key wait: the logo's (23 window rows at 10 ms, 63 gaps
// between stripes at 110 ms), 600 ms, the caption's 850 ms, the melt's (45 columns at 17 ms,
// 167 at 6 ms, 2200 ms before the dots) and 850 ms after it.
constexpr std::uint64_t kLogoMs = 23 * 10 + 63 * 110;
constexpr std::uint64_t kMeltMs = 45 * 17 + 167 * 6 + 2200;
constexpr std::uint64_t kShowMs = kLogoMs + 600 + 850 + kMeltMs + 850;
// A key wait polls an empty keyboard 32 times at 10 us before the host sees it: nine waits
// add about 3 ms.
constexpr std::uint64_t kPollsMs = 5;

TEST(Caption, KeepsItsShapeAndUsesOnlyDesignedGlyphs) {
  const std::string_view first = demo::CaptionFirstLine;
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(demo::CaptionSecondLine.size(), 18u);
  ASSERT_GE(first.size(), 6u);
  EXPECT_EQ(first.substr(0, 2), "@ ");
  for (std::size_t i = 2; i < 6; ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(first[i]))) << first;

  // A glyph without a design is two bars, 09h in every row.
  const lumarc::Glyph bars = {9, 9, 9, 9, 9, 9, 9, 9};
  for (std::string_view line : {demo::CaptionFirstLine, demo::CaptionSecondLine}) {
    for (char ch : line) {
      const lumarc::Glyph* glyph = nullptr;
      if (ch >= 'a' && ch <= 'z') glyph = &lumarc::LowerGlyphs[static_cast<std::size_t>(ch - 'a')];
      if (ch >= 'A' && ch <= 'Z') glyph = &lumarc::UpperGlyphs[static_cast<std::size_t>(ch - 'A')];
      if (ch >= '0' && ch <= '9') glyph = &lumarc::DigitGlyphs[static_cast<std::size_t>(ch - '0')];
      if (ch == '@') glyph = &lumarc::DigitGlyphs[10];
      EXPECT_TRUE(ch == ' ' || (glyph && *glyph != bars)) << "'" << ch << "' in \"" << line << "\"";
    }
  }
}

Picture CaptionedLogo() {
  Reference screen(LogoPicture());
  screen.FontText(203, 181, 75, demo::CaptionFirstLine);
  screen.FontText(191, 191, 75, demo::CaptionSecondLine);
  return screen.picture();
}

// What scenes 4 to 12 leave on the screen at their key waits, from their documented pixel
// sets: outlines are borders on both paths; boxes drawn by columns keep off their bottom
// row when drawn directly.
std::vector<Picture> ScenePictures(bool bios) {
  std::vector<Picture> scenes;
  Reference outlines(bios);
  for (int i = 1; i <= 20; ++i) outlines.Border(i + 50, i + 50, i + 100, i + 100, i + 30);
  scenes.push_back(outlines.picture());

  Reference wide(bios);
  for (int i = 1; i <= 20; ++i) wide.Border(2 * i + 50, i + 50, 2 * i + 100, i + 100, i + 30);
  scenes.push_back(wide.picture());

  Reference stripes(bios);
  for (int i = 0; i <= 38; ++i) stripes.FillBox(8 * i, 1, 8 * i + 8, 200, i + 32);
  scenes.push_back(stripes.picture());

  // Each box is drawn whole every time, and the last of its draws starts at colour 32.
  Reference shaded(bios);
  shaded.ShadeColumns(50, 50, 100, 100, 32);
  shaded.ShadeRows(130, 50, 180, 100, 32);
  scenes.push_back(shaded.picture());

  Reference squares(bios);  // scenes 8 to 12 draw over each other
  squares.Squares(50, 50, 20, true, [](int r) { return 40 + r; });
  scenes.push_back(squares.picture());
  squares.Squares(50, 50, 20, true, [](int r) { return 40 - r; });
  scenes.push_back(squares.picture());
  squares.Squares(50, 50, 20, false, [](int r) { return 40 + (20 - r); });
  scenes.push_back(squares.picture());
  squares.Squares(50, 50, 20, false, [](int r) { return 40 - (20 - r); });
  scenes.push_back(squares.picture());
  squares.Squares(50, 50, 20, false, [](int) { return 40; });
  scenes.push_back(squares.picture());
  return scenes;
}

class ShowOnPath : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { lumarc::UseBios = 0; }
};

// Drawing costs a microsecond a pixel, so that a stray key pressed shortly after each wait
// falls inside the next scene, and the scenes' lengths count their pixels.
TEST_P(ShowOnPath, ShowsEachSceneAtItsKeyWait) {
  const bool bios = GetParam();
  platform::MachineConfig config;
  config.pace.video_write_ns = 1000;
  config.pace.bios_write_pixel_ns = 1000;
  config.pace.key_poll_ns = 1;
  RecordingHost host;
  host.stray_after_wait_ns = 300 * kUs;
  TestMachine pc(config);
  pc->attach_host(&host);
  lumarc::UseBios = bios ? 1 : 0;
  lumarc::SetMode13();
  demo::PlayShow();

  // Nine waits, the first after scene 4 and the last after scene 12, none after scene 13,
  // and no stray key ended one.
  const std::vector<Picture> scenes = ScenePictures(bios);
  ASSERT_EQ(host.waits.size(), scenes.size());
  for (std::size_t n = 0; n < scenes.size(); ++n) {
    SCOPED_TRACE("scene " + std::to_string(n + 4));
    EXPECT_TRUE(SamePicture(host.waits[n].screen, scenes[n]));
    if (n > 0) {
      EXPECT_GT(host.waits[n].at_ns, host.waits[n - 1].at_ns + 300 * kUs);
    }
  }
  EXPECT_EQ(demo::PassCount, bios ? 1 : 3);

  // Scene 7: 44 draws of each box a pass. Directly a column box is 51 x 50 pixels and a row
  // box 51 x 51; through the BIOS both are 51 x 51.
  const std::uint64_t per_pass = 44 * (bios ? 2 * 51 * 51 : 51 * 50 + 51 * 51);
  const std::uint64_t scene7 = host.waits[3].at_ns - host.waits[2].at_ns;
  EXPECT_NEAR(static_cast<double>(scene7), static_cast<double>((bios ? 1 : 3) * per_pass * kUs), 100e3);
  // Scene 8 draws scene 9's number of outlines three times.
  const std::uint64_t scene8 = host.waits[4].at_ns - host.waits[3].at_ns;
  const std::uint64_t scene9 = host.waits[5].at_ns - host.waits[4].at_ns;
  EXPECT_NEAR(static_cast<double>(scene8), 3.0 * static_cast<double>(scene9), 100e3);

  // Scene 13: the speckled square in the last colour; directly its bottom row keeps scene
  // 12's colour where no dot or cluster of some fill fell.
  Reference end(bios);
  end.Rect(30, 30, 70, 70, 54);
  Picture screen = ScreenOf(pc.machine());
  for (int x = 30; x <= 70 && !bios; ++x) {
    const platform::Byte c = pc.pixel(x, 70);
    EXPECT_TRUE(c == 40 || (c >= 48 && c <= 54)) << x << ": " << int{c};
    screen[static_cast<std::size_t>(70 * 320 + x)] = 54;
  }
  EXPECT_TRUE(SamePicture(screen, end.picture()));
}

INSTANTIATE_TEST_SUITE_P(Paths, ShowOnPath, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Bios" : "Direct"; });

// Sampled at chosen times, the show runs logo, caption and melt on their pauses, clears the
// screen 850 ms after the melt, and then takes no time but its key waits. The first mode
// switch is the test's own.
TEST(Show, PlaysTheLogoCaptionAndMeltOnTheirPauses) {
  RecordingHost host;
  host.sample_at = {7500 * kMs, 8200 * kMs, 9000 * kMs, 12000 * kMs, 13000 * kMs};
  TestMachine pc;
  pc->attach_host(&host);
  pc->record_interrupts(true);
  lumarc::SetMode13();
  demo::PlayShow();

  ASSERT_EQ(host.samples.size(), 5u);
  // 7160-7760: the logo alone.
  EXPECT_TRUE(SamePicture(host.samples[0].screen, LogoPicture()));
  // 7760-8610: the caption under it.
  EXPECT_TRUE(SamePicture(host.samples[1].screen, CaptionedLogo()));
  // 8610 on: the left wipe, 17 ms a column; at 9000 columns 0 to 22 are gone.
  Reference left(CaptionedLogo());
  left.Rect(0, 49, 22, 97, 0);
  EXPECT_TRUE(SamePicture(host.samples[2].screen, left.picture()));
  // 10377-12577: sweep and right wipe done, the caption untouched, the dots not begun.
  Reference wiped(CaptionedLogo());
  wiped.SweepTrace();
  wiped.Rect(0, 49, 44, 97, 0);
  wiped.Rect(153, 49, 319, 97, 0);
  EXPECT_TRUE(SamePicture(host.samples[3].screen, wiped.picture()));
  // 12577-13427: the random phases have eaten into the window only.
  ExpectRandomPhases(host.samples[3].screen, host.samples[4].screen);

  // Nothing pauses between the waits or after the last.
  ASSERT_EQ(host.waits.size(), 9u);
  EXPECT_GE(host.waits.front().at_ns, kShowMs * kMs);
  EXPECT_LT(host.waits.front().at_ns, (kShowMs + 1) * kMs);
  EXPECT_LT(pc->now_ns(), (kShowMs + kPollsMs) * kMs);
  // The screen is cleared after the melt and after scenes 4 to 7, never from scene 8 on.
  EXPECT_EQ(host.mode_sets_at_wait, (std::vector<int>{2, 3, 4, 5, 6, 6, 6, 6, 6}));
  EXPECT_EQ(RecordingHost::ModeSets(pc.machine()), 6);
}

class ProgramOnPath : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { lumarc::UseBios = 0; }
};

// The whole program's length is the show's pauses and the shutdown's 600 ms.
TEST_P(ProgramOnPath, RunsForItsPausesAndEndsWithZero) {
  platform::MachineConfig config;
  config.command_line = GetParam();
  RecordingHost host;
  TestMachine pc(config);
  pc->attach_host(&host);
  int code = -1;
  try {
    demo::Main();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(host.waits.size(), 9u);
  EXPECT_GE(pc->now_ns(), (kShowMs + 600) * kMs);
  EXPECT_LT(pc->now_ns(), (kShowMs + 600 + kPollsMs) * kMs);
}

INSTANTIATE_TEST_SUITE_P(Demo, ProgramOnPath, ::testing::Values("", "/b"),
                         [](const auto& param_info) { return std::string(param_info.param).empty() ? "Direct" : "Bios"; });

}  // namespace
