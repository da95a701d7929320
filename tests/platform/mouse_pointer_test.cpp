// The mouse driver's pointer in mode 13h: an arrow drawn into video memory over what the
// program drew, clipped at the screen's edges, and the bytes under it put back when it
// hides or moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mouse_arrow.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::Machine;
using platform::Word;
using testing_support::DrawArrow;
using testing_support::Interrupt;
using testing_support::TestMachine;
using testing_support::WithMouse;

// Mode 13h with every byte of the window, the hidden ones too, a colour of its own that the
// arrow never draws, and the driver just reset.
std::vector<Byte> FilledWindow(TestMachine& pc) {
  Interrupt(0x10, 0x0013);
  std::vector<Byte> window(platform::kVideoWindowBytes);
  for (std::size_t i = 0; i < window.size(); ++i) window[i] = static_cast<Byte>(0x20 + i % 0xC0);
  std::copy(window.begin(), window.end(), pc->video_window());
  Interrupt(0x33, 0x0000);
  return window;
}

std::vector<Byte> Window(const TestMachine& pc) {
  return std::vector<Byte>(pc.video(), pc.video() + platform::kVideoWindowBytes);
}

std::vector<Byte> WithArrow(std::vector<Byte> window, int x, int y) {
  DrawArrow(window.data(), x, y);
  return window;
}

// Where the first byte differs, for a readable failure.
std::string FirstDifference(const std::vector<Byte>& got, const std::vector<Byte>& want) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i])
      return "offset " + std::to_string(i) + " (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) +
             "): " + std::to_string(got[i]) + ", wanted " + std::to_string(want[i]);
  return "none";
}

TEST(MousePointer, ShowDrawsTheArrowAndHideOrAMovePutsBackWhatWasUnder) {
  TestMachine pc(WithMouse());
  const std::vector<Byte> screen = FilledWindow(pc);
  EXPECT_EQ(Window(pc), screen) << "hidden after the reset";
  Interrupt(0x33, 0x0001);
  std::vector<Byte> want = WithArrow(screen, 160, 100);  // the reset's (320, 100)
  EXPECT_EQ(Window(pc), want) << FirstDifference(Window(pc), want);
  Interrupt(0x33, 0x0002);
  EXPECT_EQ(Window(pc), screen) << FirstDifference(Window(pc), screen);

  Interrupt(0x33, 0x0001);
  Interrupt(0x33, 0x0004, 0, 201, 37);  // x 201 is pixel 100
  want = WithArrow(screen, 100, 37);
  EXPECT_EQ(Window(pc), want) << FirstDifference(Window(pc), want);
  Interrupt(0x33, 0x0007, 0, 0, 100);  // a range that pulls the pointer in moves it
  want = WithArrow(screen, 50, 37);
  EXPECT_EQ(Window(pc), want) << FirstDifference(Window(pc), want);
  Interrupt(0x33, 0x0000);  // the reset hides it
  EXPECT_EQ(Window(pc), screen) << FirstDifference(Window(pc), screen);
}

TEST(MousePointer, TheHostsMovesRedrawItAtOnceAsScreenChanges) {
  TestMachine pc(WithMouse());
  const std::vector<Byte> screen = FilledWindow(pc);
  Interrupt(0x33, 0x0001);
  const std::uint64_t changes = pc->screen_changes();
  Machine::MouseInput input;
  input.x = 10;
  input.y = 190;
  pc->set_mouse_input(input);  // no call to the driver in between
  const std::vector<Byte> want = WithArrow(screen, 10, 190);
  EXPECT_EQ(Window(pc), want) << FirstDifference(Window(pc), want);
  EXPECT_GT(pc->screen_changes(), changes);
  input.buttons = 1;  // a button alone moves nothing
  pc->set_mouse_input(input);
  EXPECT_EQ(Window(pc), want);
}

TEST(MousePointer, UnderTheArrowAPixelReadsTheArrowAndAWriteIsLostWhenItMoves) {
  TestMachine pc(WithMouse());
  FilledWindow(pc);
  const Byte background_100_50 = pc.pixel(100, 50);
  const Byte background_110_50 = pc.pixel(110, 50);
  Interrupt(0x33, 0x0004, 0, 200, 50);
  Interrupt(0x33, 0x0001);
  EXPECT_EQ(Interrupt(0x10, 0x0D00, 0, 100, 50).al(), 0x00);  // the outline
  EXPECT_EQ(Interrupt(0x10, 0x0D00, 0, 101, 51).al(), 0x0F);  // the inside
  EXPECT_EQ(Interrupt(0x10, 0x0D00, 0, 110, 50).al(), background_110_50);  // beside it
  // Written under the outline and beside the arrow, then the arrow moves away.
  Interrupt(0x10, 0x0C09, 0, 100, 50);
  Interrupt(0x10, 0x0C0A, 0, 110, 50);
  Interrupt(0x33, 0x0004, 0, 400, 150);
  EXPECT_EQ(pc.pixel(100, 50), background_100_50) << "the write under the arrow is lost";
  EXPECT_EQ(pc.pixel(110, 50), 0x0A) << "the write beside it stays";
}

TEST(MousePointer, ClippedAtTheScreensEdgesAndCornersNeverIntoTheHiddenBytes) {
  struct Case {
    const char* name;
    int x, y;  // the position in the driver's units
  };
  const Case cases[] = {
      {"top left corner", 0, 0},          {"top edge", 300, 0},          {"top right corner", 638, 0},
      {"right edge", 630, 100},           {"bottom right corner", 638, 199}, {"bottom edge", 300, 190},
      {"bottom left corner", 0, 199},     {"left edge", -12, 100},        {"above and to the left", -20, -9},
      {"past the right edge", 700, 100},  {"below the screen", 300, 230},
  };
  for (const Case& c : cases) {
    TestMachine pc(WithMouse());
    const std::vector<Byte> screen = FilledWindow(pc);
    Interrupt(0x33, 0x0007, 0, 0xFF00, 1000);  // ranges beyond the screen
    Interrupt(0x33, 0x0008, 0, 0xFF00, 1000);
    Interrupt(0x33, 0x0004, 0, static_cast<Word>(c.x), static_cast<Word>(c.y));
    Interrupt(0x33, 0x0001);
    const std::vector<Byte> want = WithArrow(screen, c.x >> 1, c.y);
    EXPECT_EQ(Window(pc), want) << c.name << ": " << FirstDifference(Window(pc), want);
    Interrupt(0x33, 0x0002);
    EXPECT_EQ(Window(pc), screen) << c.name << ": " << FirstDifference(Window(pc), screen);
  }
}

TEST(MousePointer, AModeSetTakesTheArrowAwayAndTheTextModeHasTheHostsPointer) {
  TestMachine pc(WithMouse());
  const std::vector<Byte> screen = FilledWindow(pc);
  Interrupt(0x33, 0x0001);
  EXPECT_FALSE(pc->host_pointer_wanted()) << "the arrow is in the picture";
  Interrupt(0x10, 0x0093);  // mode 13h keeping memory: it keeps no arrow
  EXPECT_EQ(Window(pc), screen) << FirstDifference(Window(pc), screen);
  EXPECT_FALSE(pc->mouse_pointer_shown());
  Interrupt(0x33, 0x0001);
  Interrupt(0x10, 0x0013);
  const std::vector<Byte> cleared(platform::kVideoWindowBytes, 0);
  EXPECT_EQ(Window(pc), cleared) << "nothing put back over the new mode";
  EXPECT_FALSE(pc->mouse_pointer_shown());
  Interrupt(0x33, 0x0001);
  EXPECT_EQ(Window(pc), WithArrow(cleared, 160, 100));
  Interrupt(0x33, 0x0002);
  EXPECT_EQ(Window(pc), cleared);

  // In the text mode nothing is drawn into memory: the host shows its pointer instead.
  Interrupt(0x33, 0x0001);
  Interrupt(0x10, 0x0003);
  const std::vector<Byte> text(pc->text_memory(), pc->text_memory() + platform::kTextMemoryBytes);
  EXPECT_FALSE(pc->host_pointer_wanted()) << "hidden by the mode set";
  Interrupt(0x33, 0x0001);
  EXPECT_TRUE(pc->host_pointer_wanted());
  Interrupt(0x33, 0x0004, 0, 8, 8);
  EXPECT_EQ(std::vector<Byte>(pc->text_memory(), pc->text_memory() + platform::kTextMemoryBytes), text);
}

}  // namespace
