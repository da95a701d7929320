// The scan-out: the picture a VGA monitor shows of the machine, in mode 13h and in the
// text mode with its 9x16 cells, cursor and blinking attributes.
#include <gtest/gtest.h>

#include <functional>

#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/video/scan_out.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::ScreenPicture;
using platform::Word;
using testing_support::TestMachine;
using testing_support::VideoBios;

// DAC indices of the text colours through the mode set's palette registers.
constexpr Byte kBlue = 0x01;
constexpr Byte kRed = 0x04;
constexpr Byte kLightGreen = 0x3A;
constexpr Byte kLightBlue = 0x39;
constexpr Byte kYellow = 0x3E;

void Put(TestMachine& pc, int page, int row, int column, Byte character, Byte attribute) {
  Byte* cell = pc->text_memory() + page * 0x1000 + (row * 80 + column) * 2;
  cell[0] = character;
  cell[1] = attribute;
}

bool FontBit(Byte code, int y, int x) { return (platform::kFont8x16[code][static_cast<std::size_t>(y)] >> (7 - x)) & 1; }

ScreenPicture Scan(TestMachine& pc, std::uint64_t frame) {
  ScreenPicture picture;
  platform::ScanOut(pc.machine(), frame, picture);
  return picture;
}

Byte Pixel(const ScreenPicture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y * p.width + x)]; }

// Checks the 9x16 cell at (row, column) pixel by pixel against `want(x, y)`, and that
// every pixel outside it is colour 0 (a cleared screen shows black).
void ExpectOnlyCell(const ScreenPicture& p, int row, int column, const std::function<Byte(int, int)>& want,
                    const std::string& what) {
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool inside = x / 9 == column && y / 16 == row;
      const Byte expected = inside ? want(x % 9, y % 16) : 0;
      ASSERT_EQ(Pixel(p, x, y), expected) << what << " at " << x << "," << y;
    }
  }
}

TEST(ScanOutText, CellShowsTheFontRowsInItsColoursWithABlankNinthColumn) {
  TestMachine pc;
  Put(pc, 0, 2, 3, 'A', 0x1E);  // yellow on blue
  const ScreenPicture p = Scan(pc, 0);
  EXPECT_EQ(p.palette, pc->palette());
  EXPECT_EQ(p.palette[kYellow], (platform::Rgb6{63, 63, 21}));
  ExpectOnlyCell(p, 2, 3, [](int x, int y) { return x < 8 && FontBit('A', y, x) ? kYellow : kBlue; }, "A");
}

TEST(ScanOutText, NinthColumnRepeatsTheEighthForLineGraphicsOnly) {
  struct Case {
    Byte code;
    bool line_graphics;  // attribute controller 10h bit 2
    bool repeats;
  };
  const Case cases[] = {{0xC4, true, true},  {0xDB, true, true},   {0xC0, true, true},
                        {0xDF, true, true},  {0xBF, true, false},  {0xE0, true, false},
                        {0xB0, true, false}, {0x08, true, false},  {0xDB, false, false}};
  for (const Case& c : cases) {
    TestMachine pc;
    if (!c.line_graphics) pc->set_attribute_register(0x10, 0x08);
    Put(pc, 0, 4, 10, c.code, 0x4A);  // light green on red
    const ScreenPicture p = Scan(pc, 0);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 9; ++x) {
        const bool lit = x < 8 ? FontBit(c.code, y, x) : c.repeats && FontBit(c.code, y, 7);
        ASSERT_EQ(Pixel(p, 90 + x, 64 + y), lit ? kLightGreen : kRed) << std::hex << int{c.code} << " " << x << "," << y;
      }
    }
  }
}

TEST(ScanOutText, CursorShowsInTheCellsForegroundDuringBit3OfTheFrameCounter) {
  struct Case {
    const char* name;
    Word shape;
    std::uint64_t frame;
    int first_line, last_line;  // -1: no cursor
  };
  const Case cases[] = {
      {"frame 0", 0x0607, 0, -1, -1},   {"frame 7", 0x0607, 7, -1, -1},   {"frame 8", 0x0607, 8, 13, 14},
      {"frame 15", 0x0607, 15, 13, 14}, {"frame 16", 0x0607, 16, -1, -1}, {"frame 24", 0x0607, 24, 13, 14},
      {"block", 0x0007, 8, 0, 15},      {"hidden", 0x2000, 8, -1, -1},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    Put(pc, 0, 1, 2, 'A', 0x4A);
    VideoBios(0x0200, 0, 0, 0x0102);
    VideoBios(0x0100, 0, c.shape);
    const ScreenPicture p = Scan(pc, c.frame);
    ExpectOnlyCell(
        p, 1, 2,
        [&](int x, int y) {
          const bool cursor = x < 8 && y >= c.first_line && y <= c.last_line;
          return cursor || (x < 8 && FontBit('A', y, x)) ? kLightGreen : kRed;
        },
        c.name);
  }
}

TEST(ScanOutText, CursorFollowsTheActivePageOnly) {
  TestMachine pc;
  VideoBios(0x0200, 0x0100, 0, 0x0505);  // page 1's cursor; page 0 is shown, its cursor at (0,0)
  Put(pc, 0, 0, 0, ' ', 0x0F);
  const ScreenPicture p = Scan(pc, 8);
  ExpectOnlyCell(p, 0, 0, [](int x, int y) { return x < 8 && (y == 13 || y == 14) ? Byte{0x3F} : Byte{0}; },
                 "cursor of page 0");
  // Page 1 shown: its cursor, at its place on that page, and nothing of page 0's.
  Put(pc, 1, 5, 5, ' ', 0x0E);
  VideoBios(0x0501);
  ExpectOnlyCell(Scan(pc, 8), 5, 5, [](int x, int y) { return x < 8 && (y == 13 || y == 14) ? kYellow : Byte{0}; },
                 "cursor of page 1");
}

TEST(ScanOutText, BlinkingCharactersHideDuringBit4AndIntensityGivesBrightBackgrounds) {
  // Interrupt 10h AX=1003h: BL=00h makes bit 7 background intensity, BL=01h blink again;
  // a mode set restores blink.
  enum class Colours { Blink, Intensity, IntensityThenBlink, IntensityThenModeSet };
  struct Case {
    Colours colours;
    std::uint64_t frame;
    bool foreground_shown;
    Byte background;
  };
  const Case cases[] = {{Colours::Blink, 0, true, kBlue},
                        {Colours::Blink, 15, true, kBlue},
                        {Colours::Blink, 16, false, kBlue},
                        {Colours::Blink, 31, false, kBlue},
                        {Colours::Blink, 32, true, kBlue},
                        {Colours::Intensity, 16, true, kLightBlue},
                        {Colours::Intensity, 0, true, kLightBlue},
                        {Colours::IntensityThenBlink, 16, false, kBlue},
                        {Colours::IntensityThenModeSet, 16, false, kBlue},
                        {Colours::IntensityThenModeSet, 0, true, kBlue}};
  for (const Case& c : cases) {
    TestMachine pc;
    if (c.colours != Colours::Blink) VideoBios(0x1003, 0x0000);
    if (c.colours == Colours::IntensityThenBlink) VideoBios(0x1003, 0x0001);
    if (c.colours == Colours::IntensityThenModeSet) VideoBios(0x0003);
    VideoBios(0x0100, 0, 0x2000);  // no cursor
    Put(pc, 0, 5, 6, 'A', 0x9E);    // blinking yellow on blue
    Put(pc, 0, 6, 6, 'A', 0x1E);    // the same, steady
    const ScreenPicture p = Scan(pc, c.frame);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 9; ++x) {
        const bool lit = x < 8 && FontBit('A', y, x);
        ASSERT_EQ(Pixel(p, 54 + x, 80 + y), lit && c.foreground_shown ? kYellow : c.background)
            << static_cast<int>(c.colours) << " frame " << c.frame << " " << x << "," << y;
        ASSERT_EQ(Pixel(p, 54 + x, 96 + y), lit ? kYellow : kBlue) << "steady cell, frame " << c.frame;
      }
    }
  }
}

TEST(ScanOutText, ShowsTheActivePageThroughThePaletteRegisters) {
  TestMachine pc;
  Put(pc, 0, 0, 0, 0xDB, 0x01);
  Put(pc, 1, 0, 0, 0xDB, 0x02);
  VideoBios(0x0501);
  pc->set_attribute_register(0x02, 0x2A);
  const ScreenPicture p = Scan(pc, 0);
  EXPECT_EQ(Pixel(p, 0, 0), 0x2A);
  EXPECT_EQ(Pixel(p, 7, 15), 0x2A);
  // The colour select register gives bits 6-7 of every index.
  pc->set_attribute_register(0x14, 0x0C);
  EXPECT_EQ(Pixel(Scan(pc, 0), 0, 0), 0xEA);
}

TEST(ScanOutTracker, TextScreenIsScannedAgainWhenItsPhaseOrTheMachineChanges) {
  TestMachine pc;
  platform::ScanOutTracker tracker;
  EXPECT_TRUE(tracker.update(pc.machine(), 0).any());
  for (std::uint64_t frame = 1; frame < 8; ++frame) EXPECT_FALSE(tracker.update(pc.machine(), frame).any()) << frame;
  // The cursor at (0,0) comes on: scan lines 13-14 of its eight font columns.
  EXPECT_EQ(tracker.update(pc.machine(), 8).pixels, (platform::PixelRect{0, 13, 8, 2}));
  EXPECT_FALSE(tracker.update(pc.machine(), 9).any());
  platform::ConsoleWrite("A");
  const platform::ScreenChange change = tracker.update(pc.machine(), 10);
  EXPECT_TRUE(change.any());
  EXPECT_EQ(tracker.picture(), Scan(pc, 10));
  // A blinking cell brightens its background at once when blink gives way to intensity.
  Put(pc, 0, 3, 0, 'A', 0x9E);
  tracker.update(pc.machine(), 10);
  VideoBios(0x1003, 0x0000);
  EXPECT_EQ(tracker.update(pc.machine(), 10).pixels, (platform::PixelRect{0, 48, 9, 16}));
  EXPECT_EQ(tracker.picture(), Scan(pc, 10));
}

TEST(ScanOutMode13h, CopiesTheScreenBytesAndTheDac) {
  TestMachine pc;
  ScreenPicture p = Scan(pc, 0);  // a text picture first: the storage is reused
  VideoBios(0x0013);
  for (std::size_t i = 0; i < platform::kVideoWindowBytes; ++i) pc->video_window()[i] = static_cast<Byte>(i * 7 + i / 320);
  platform::ScanOut(pc.machine(), 8, p);
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  ASSERT_EQ(p.pixels.size(), platform::kScreenBytes);
  EXPECT_TRUE(std::equal(p.pixels.begin(), p.pixels.end(), pc.video()));
  EXPECT_EQ(p.palette, platform::kDefaultPalette);
  EXPECT_EQ(p, Scan(pc, 24));  // no cursor, no blink
}

}  // namespace
