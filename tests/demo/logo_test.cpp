#include "demo/logo.h"

#include <gtest/gtest.h>

#include "lumarc/pixels.h"
#include "show_reference.h"
#include "test_machine.h"

namespace {

using demo_test::kMs;
using demo_test::LogoPicture;
using demo_test::RecordingHost;
using demo_test::Reference;
using demo_test::SamePicture;
using demo_test::ScreenOf;
using testing_support::TestMachine;

class DrawLogoOnPath : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { lumarc::UseBios = 0; }
};

TEST_P(DrawLogoOnPath, LeavesBandWindowTextAndLastRipple) {
  TestMachine pc;
  lumarc::UseBios = GetParam() ? 1 : 0;
  lumarc::SetMode13();
  demo::DrawLogo();

  EXPECT_TRUE(SamePicture(ScreenOf(pc.machine()), LogoPicture()));
  // The band's edges and the window's, outside the disc and the text.
  EXPECT_EQ(pc.pixel(200, 56), 0);
  EXPECT_EQ(pc.pixel(200, 57), 32);
  EXPECT_EQ(pc.pixel(200, 79), 54);
  EXPECT_EQ(pc.pixel(200, 80), 0);
  EXPECT_EQ(pc.pixel(44, 60), 35);
  EXPECT_EQ(pc.pixel(45, 60), 0);
  EXPECT_EQ(pc.pixel(153, 60), 0);
  EXPECT_EQ(pc.pixel(154, 60), 35);
}

INSTANTIATE_TEST_SUITE_P(Paths, DrawLogoOnPath, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Bios" : "Direct"; });

// The window opens 10 ms a row; the stripes follow each other 110 ms apart across the four
// ripples, the second ripple repainting the first in colours from 32.
TEST(DrawLogo, OpensRowByRowAndRipplesStripeByStripe) {
  RecordingHost host;
  host.sample_at = {5 * kMs, 235 * kMs, 2485 * kMs};
  TestMachine pc;
  pc->attach_host(&host);
  lumarc::SetMode13();
  demo::DrawLogo();

  EXPECT_EQ(pc->now_ns(), (23 * 10 + 63 * 110) * kMs);
  ASSERT_EQ(host.samples.size(), 3u);
  EXPECT_TRUE(SamePicture(host.samples[0].screen, LogoPicture(1, false, 0)));
  EXPECT_TRUE(SamePicture(host.samples[1].screen, LogoPicture(23, true, 1)));
  EXPECT_TRUE(SamePicture(host.samples[2].screen, LogoPicture(23, true, 21)));
}

TEST(RippleDisc, ColoursWrapPast255) {
  TestMachine pc;
  lumarc::SetMode13();
  demo::RippleDisc(250);

  Reference expected;
  for (int k = 0; k < 16; ++k) {
    const auto& stripe = demo_test::kStripes[k];
    expected.Row(stripe.x, stripe.y, stripe.len, 250 + k);  // stripe 6 in 0, stripe 15 in 9
  }
  EXPECT_TRUE(SamePicture(ScreenOf(pc.machine()), expected.picture()));
  EXPECT_EQ(pc->now_ns(), 15 * 110 * kMs);  // no pause after the last stripe
}

}  // namespace
