#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "demo/logo.h"
#include "lumarc/pixels.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "show_reference.h"
#include "test_machine.h"

namespace {

using demo_test::ExpectRandomPhases;
using demo_test::kMs;
using demo_test::Picture;
using demo_test::RecordingHost;
using demo_test::Reference;
using demo_test::SamePicture;
using demo_test::ScreenOf;
using platform::Word;
using testing_support::TestMachine;

// Nearly every pixel non-zero and told apart by its colour, with zeros sprinkled in and
// colours up to 250, so that the sweep's raise wraps past 255.
Picture Pattern() {
  Picture picture(platform::kScreenBytes);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      picture[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<platform::Byte>((x + 2 * y) % 7 == 0 ? 0 : 1 + (x * 7 + y * 3) % 250);
  return picture;
}

// A mode-13h screen holding the pattern.
void LoadPattern(TestMachine& pc) {
  lumarc::SetMode13();
  Picture pattern = Pattern();
  std::copy(pattern.begin(), pattern.end(), pc->video_window());
}

struct Area {
  int x1, y1, x2, y2;
};

// The pattern after the sweep and the wipes: the sweep leaves the non-zero pixels of
// columns 150 to 153 (rows 50 to 96) raised by 2, 4, 6 and 8, then the areas are cleared.
Picture AfterWipes(const std::vector<Area>& wiped) {
  Reference screen(Pattern());
  screen.SweepTrace();
  for (const Area& area : wiped) screen.Rect(area.x1, area.y1, area.x2, area.y2, 0);
  return screen.picture();
}

constexpr Area kLeftWipe{0, 49, 44, 97};

struct MeltCase {
  std::string name;
  Word splitX;
  Word topSkip;
  std::vector<Area> wiped;  // besides the left wipe
  std::uint64_t wipe_ms;    // the pauses of the wipes, before the 2200 ms before the dots
  bool bios = false;
};
// By name: gtest's default printer would show the struct's bytes, padding included.
void PrintTo(const MeltCase& c, std::ostream* out) { *out << c.name; }

class MeltVariants : public ::testing::TestWithParam<MeltCase> {
 protected:
  void TearDown() override { lumarc::UseBios = 0; }
};

// Sampled halfway through the pause before the dots, the screen shows what the wipes and
// the sweep left; the melt's length is the sum of its pauses.
TEST_P(MeltVariants, WipesTheirAreasAndPauseEachColumn) {
  const MeltCase& c = GetParam();
  RecordingHost host;
  host.sample_at = {(c.wipe_ms + 1100) * kMs};
  TestMachine pc;
  pc->attach_host(&host);
  lumarc::UseBios = c.bios ? 1 : 0;
  LoadPattern(pc);
  demo::MeltLogo(c.splitX, c.topSkip);

  std::vector<Area> wiped = {kLeftWipe};
  wiped.insert(wiped.end(), c.wiped.begin(), c.wiped.end());
  ASSERT_EQ(host.samples.size(), 1u);
  EXPECT_TRUE(SamePicture(host.samples[0].screen, AfterWipes(wiped)));
  // Nine tests of the keyboard, a poll each, add far less than a millisecond.
  EXPECT_GE(pc->now_ns(), (c.wipe_ms + 2200) * kMs);
  EXPECT_LT(pc->now_ns(), (c.wipe_ms + 2201) * kMs);
  ExpectRandomPhases(host.samples[0].screen, ScreenOf(pc.machine()));
}

// Left wipe: 45 columns at 17 ms. Middle wipe and full-height strip: 17 ms a column.
// Right wipe: 6 ms a column, also for a column it leaves alone.
INSTANTIATE_TEST_SUITE_P(
    MeltLogo, MeltVariants,
    ::testing::Values(
        MeltCase{"ShowArguments", 152, 0, {{153, 49, 319, 97}}, 765 + 167 * 6},
        MeltCase{"ShowArgumentsThroughBios", 152, 0, {{153, 49, 319, 97}}, 765 + 167 * 6, true},
        MeltCase{"Split319AllMiddle", 319, 0, {{153, 49, 319, 97}}, 765 + 167 * 17},
        MeltCase{"SplitAbove319CountsAs319", 2000, 0, {{153, 49, 319, 97}}, 765 + 167 * 17},
        MeltCase{"SplitBelow152WipesSweptColumns", 100, 0, {{101, 49, 319, 97}}, 765 + 219 * 6},
        MeltCase{"FullHeight", 152, 999, {{140, 100, 153, 199}, {153, 0, 319, 199}},
                 765 + 14 * 17 + 167 * 6},
        MeltCase{"MiddleThenFullHeight", 200, 999,
                 {{153, 49, 200, 97}, {140, 100, 153, 199}, {201, 0, 319, 199}},
                 765 + 48 * 17 + 14 * 17 + 119 * 6},
        MeltCase{"SkipIntoTheRows", 152, 20, {{153, 69, 319, 97}}, 765 + 167 * 6},
        MeltCase{"SkipPastBottomWipesNothingButPauses", 152, 60, {}, 765 + 167 * 6},
        MeltCase{"SkipWrapsIn16Bits", 152, 65500, {{153, 13, 319, 97}}, 765 + 167 * 6}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(MeltLogo, RandomPhasesKeepToTheirAreaForAnySeed) {
  for (std::uint64_t seed : {1ull, 777ull, 123456789ull, 0xFFFF'FFFF'FFFFull}) {
    SCOPED_TRACE(seed);
    RecordingHost host;
    host.sample_at = {(765 + 1002 + 1100) * kMs};
    platform::MachineConfig config;
    config.time_of_day_ns = seed;
    TestMachine pc(config);
    pc->attach_host(&host);
    LoadPattern(pc);
    demo::MeltLogo(152, 0);
    ASSERT_EQ(host.samples.size(), 1u);
    ExpectRandomPhases(host.samples[0].screen, ScreenOf(pc.machine()));
  }
}

TEST(MeltLogo, EnterWaitingAtTheCallEndsItUntouched) {
  TestMachine pc;
  LoadPattern(pc);
  pc->press_key({'a', 0x1E});
  pc->press_key(RecordingHost::kEnter);
  pc->press_key({'b', 0x30});
  demo::MeltLogo(152, 0);

  EXPECT_TRUE(SamePicture(ScreenOf(pc.machine()), Pattern()));
  EXPECT_LT(pc->now_ns(), kMs);
  ASSERT_EQ(pc->keys_buffered(), 1u);  // the key behind the Enter waits for the next reader
  EXPECT_EQ(platform::NextKey(), 'b');
}

TEST(MeltLogo, EnterDuringAPhaseEndsItAtTheNextTest) {
  RecordingHost host;
  host.timed_keys = {{100 * kMs, RecordingHost::kEnter}};  // during the left wipe
  TestMachine pc;
  pc->attach_host(&host);
  LoadPattern(pc);
  demo::MeltLogo(152, 0);

  Reference expected(Pattern());
  expected.Rect(0, 49, 44, 97, 0);  // the left wipe runs to its end; no sweep follows
  EXPECT_TRUE(SamePicture(ScreenOf(pc.machine()), expected.picture()));
  EXPECT_GE(pc->now_ns(), 765 * kMs);
  EXPECT_LT(pc->now_ns(), 766 * kMs);
  EXPECT_EQ(pc->keys_buffered(), 0u);
}

TEST(MeltLogo, OtherKeysAreTakenAndDroppedBetweenPhases) {
  RecordingHost host;
  host.timed_keys = {{100 * kMs, RecordingHost::kLetterX},  // during the left wipe
                     {1000 * kMs, RecordingHost::kF1},      // during the right wipe
                     {1000 * kMs, RecordingHost::kSpace}};
  host.sample_at = {(1767 + 1100) * kMs};
  TestMachine pc;
  pc->attach_host(&host);
  LoadPattern(pc);
  demo::MeltLogo(152, 0);

  ASSERT_EQ(host.samples.size(), 1u);
  EXPECT_TRUE(SamePicture(host.samples[0].screen, AfterWipes({kLeftWipe, {153, 49, 319, 97}})));
  EXPECT_GE(pc->now_ns(), (1767 + 2200) * kMs);
  EXPECT_LT(pc->now_ns(), (1767 + 2201) * kMs);
  EXPECT_EQ(pc->keys_buffered(), 0u);
  EXPECT_FALSE(platform::KeyWaiting());  // the function key's scan code went with it
}

}  // namespace
