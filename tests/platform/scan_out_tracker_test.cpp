// The tracker keeps ScanOut's picture with work in proportion to the change: after each
// update it equals a fresh scan, and it says what changed, no more than that.
#include <gtest/gtest.h>

#include <utility>

#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/video/scan_out.h"
#include "test_machine.h"

namespace {

using platform::PixelRect;
using platform::Registers;
using platform::ScreenChange;
using Byte = platform::Byte;

TEST(ScanOutTracker, FollowsTheScreenAndSaysWhatChanged) {
  testing_support::TestMachine pc;
  platform::ScanOutTracker tracker;
  std::uint64_t frame = 0;
  auto update_and_check = [&](const char* step) {
    const ScreenChange change = tracker.update(pc.machine(), ++frame);
    platform::ScreenPicture fresh;
    platform::ScanOut(pc.machine(), frame, fresh);
    EXPECT_TRUE(tracker.picture() == fresh) << step;
    return change;
  };

  ScreenChange change = update_and_check("the text screen at start");
  EXPECT_EQ(change.pixels, (PixelRect{0, 0, 720, 400}));
  EXPECT_TRUE(change.palette);

  testing_support::VideoBios(0x13);
  change = update_and_check("mode 13h");
  EXPECT_EQ(change.pixels, (PixelRect{0, 0, 320, 200})) << "another size: all of it";
  EXPECT_FALSE(update_and_check("nothing done").any());

  platform::VideoMemory()[10 * 320 + 300] = 5;
  platform::VideoMemory()[12 * 320 + 7] = 6;
  platform::ChargeVideoWrites(2);
  change = update_and_check("two pixels written directly");
  EXPECT_EQ(change.pixels, (PixelRect{7, 10, 294, 3}));
  EXPECT_FALSE(change.palette);

  Registers plot;
  plot.ax = 0x0C09;  // write pixel, colour 9
  plot.cx = 319;
  plot.dx = 199;
  platform::Intr(0x10, plot);
  change = update_and_check("a pixel through the BIOS");
  EXPECT_EQ(change.pixels, (PixelRect{319, 199, 1, 1}));

  Registers read = plot;
  read.ax = 0x0D00;  // read it back: nothing changes
  platform::Intr(0x10, read);
  EXPECT_FALSE(update_and_check("a pixel read").any());

  // A write the machine is not told of (no charge, no writable access) is not looked for:
  // while the count of changes stands still, an update compares nothing.
  const_cast<Byte*>(std::as_const(pc.machine()).video_window())[0] = 1;
  EXPECT_FALSE(tracker.update(pc.machine(), ++frame).any());
  platform::ChargeVideoWrites(1);
  EXPECT_EQ(update_and_check("found at the next charge").pixels, (PixelRect{0, 0, 1, 1}));

  testing_support::VideoBios(0x03);
  change = update_and_check("back to text");
  EXPECT_EQ(change.pixels, (PixelRect{0, 0, 720, 400}));
  EXPECT_TRUE(change.palette) << "the text mode's DAC";
  pc->console_write("A");
  change = update_and_check("a character at the cursor");
  EXPECT_FALSE(change.pixels.empty());
  EXPECT_LE(change.pixels.x + change.pixels.width, 2 * 9) << "within the first cells";
  EXPECT_LE(change.pixels.y + change.pixels.height, 16);
}

// A change of one DAC entry alone, anywhere in the 256, is a change of the picture: the
// palette is compared whole, not only its first entries.
TEST(ScanOutTracker, AChangeOfAnyOneDacEntryIsAChange) {
  for (const Byte entry : {Byte{0}, Byte{15}, Byte{200}, Byte{250}, Byte{255}}) {
    testing_support::TestMachine pc;
    testing_support::VideoBios(0x13);
    platform::ScanOutTracker tracker;
    tracker.update(pc.machine(), 1);
    platform::OutPort(0x3C8, entry);
    for (const Byte level : {Byte{1}, Byte{2}, Byte{3}}) platform::OutPort(0x3C9, level);
    const ScreenChange change = tracker.update(pc.machine(), 2);
    EXPECT_TRUE(change.palette) << "entry " << int{entry};
    EXPECT_TRUE(change.pixels.empty()) << "entry " << int{entry};
    EXPECT_EQ(tracker.picture().palette[entry], (platform::Rgb6{1, 2, 3})) << "entry " << int{entry};
  }
}

}  // namespace
