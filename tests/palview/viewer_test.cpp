/*
 * Runs the whole viewer program on a simulated machine and compares the video window, at key waits
 * and when the graphics close, with a screen computed from the number of steps. KeyHost supplies
 * the presses and takes the copies, and RunViewer turns the exception that ends the program into
 * its exit code. One press draws one step, so the copy at wait k + 1 shows k steps and the copy at
 * the close shows them all. Further tests cover stop keys, keys typed during a step, the BIOS
 * calls for the number, a failed graphics open and a scripted headless run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "key_host.h"
#include "palview/viewer.h"
#include "platform/front/headless/headless_front.h"
#include "platform/run/key_script.h"
#include "platform/pc/video_data.h"
#include "test_machine.h"
#include "test_session.h"

namespace {

using palview_testing::KeyHost;
using palview_testing::WaitPlan;
using palview_testing::Window;
using platform::Byte;
using platform::KeyStroke;
using testing_support::TestMachine;

// A KeyStroke is the character code followed by the scan code; 0 as the first marks a key without
// a character.
constexpr KeyStroke kSpace{0x20, 0x39};
constexpr KeyStroke kEsc{0x1B, 0x01};
constexpr KeyStroke kF1{0, 0x3B};
constexpr KeyStroke kExtended27{0, 0x1B};  // a key without a character code whose second code is 27

// One step for each band line: 247 - 16 + 1 = 232.
constexpr int kSteps = 232;

// Offset of a pixel in the window. x must stay within 0 to 319, or the offset falls on another
// row.
std::size_t At(int x, int y) { return static_cast<std::size_t>(y * 320 + x); }

// Column 0 is the glyph's leftmost pixel, bit 7 of the row byte. The cast to Byte keeps the index
// from going negative for characters above 0x7F.
bool GlyphBit(char ch, int x, int y) {
  const platform::Glyph8x8& glyph = platform::kFont8x8[static_cast<Byte>(ch)];
  return (glyph[static_cast<std::size_t>(y)] & (0x80u >> x)) != 0;
}

// What the screen holds after `steps` key presses, drawn from the viewer's description:
// the band of lines x = 16..247 in colour x on rows 10..190, the first `steps` of them
// black; the sample line at x = 7 and the number in colour 7 in text row 2, columns 1-3.
Window ExpectedScreen(int steps) {
  // Starts wholly black, including the bytes past the 320x200 picture, so a stray write there is
  // caught too.
  Window screen{};
  // After all 232 steps x starts at 248 and the loop draws nothing.
  for (int x = 16 + steps; x <= 247; ++x)
    for (int y = 10; y <= 190; ++y) screen[At(x, y)] = static_cast<Byte>(x);
  // Before the first key there is neither a sample line nor a number.
  if (steps == 0) return screen;
  const int shown = 16 + steps;
  for (int y = 10; y <= 190; ++y) screen[At(7, y)] = static_cast<Byte>(shown);
  char text[12];
  std::snprintf(text, sizeof text, "%3d", shown);
  // The cells span x = 8 to 31 on rows 16 to 23 and overlap the band from x = 16 on, so they are
  // drawn after it, with clear glyph bits written as 0.
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) screen[At(8 * (i + 1) + x, 16 + y)] = GlyphBit(text[i], x, y) ? 7 : 0;
  return screen;
}

::testing::AssertionResult SameWindow(const Window& actual, const Window& expected) {
  // Stops at the first difference; one wrong line would otherwise give hundreds of messages.
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return ::testing::AssertionFailure()
             << "first difference at offset " << i << " (x " << i % 320 << ", y " << i / 320
             << "): " << int{actual[i]} << " instead of " << int{expected[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

// The program ends by throwing ProgramExit, also when KeyHost runs out of presses. That case
// returns kKeysRanOut, so a result of 0 also shows that there was no wait beyond the list.
int RunViewer(TestMachine& pc, platform::Host& host) {
  pc->attach_host(&host);
  try {
    palview::Main();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;  // not reached: Main always ends the program
}

std::vector<KeyStroke> Repeat(KeyStroke key, int count) {
  return std::vector<KeyStroke>(static_cast<std::size_t>(count), key);
}

TEST(Viewer, BandStandsOnABlackScreenBeforeTheFirstKey) {
  TestMachine pc;
  KeyHost host = KeyHost::Presses({kEsc});
  EXPECT_EQ(RunViewer(pc, host), 0);
  ASSERT_EQ(host.at_waits.size(), 1u);
  // Mode 13h, 320x200 pixels with one byte each.
  EXPECT_EQ(host.modes_at_waits[0], 0x13);
  EXPECT_TRUE(SameWindow(host.at_waits[0], ExpectedScreen(0)));
}

TEST(Viewer, EveryStepOfAFullRunAndTheCloseAfterTheLastWithoutAFurtherWait) {
  TestMachine pc;
  KeyHost host = KeyHost::Presses(Repeat(kSpace, kSteps));  // a 233rd wait would end with kKeysRanOut
  EXPECT_EQ(RunViewer(pc, host), 0);
  ASSERT_EQ(host.at_waits.size(), static_cast<std::size_t>(kSteps));
  // The copy at a wait is taken before its key is pressed, so the first shows 0 steps.
  for (int k = 0; k < kSteps; ++k)
    EXPECT_TRUE(SameWindow(host.at_waits[static_cast<std::size_t>(k)], ExpectedScreen(k))) << "at wait " << k + 1;
  ASSERT_TRUE(host.at_close);
  EXPECT_TRUE(SameWindow(*host.at_close, ExpectedScreen(kSteps)));  // line 247 gone, 248 on show
  EXPECT_EQ(palview::NumberText.view(), "248");
  EXPECT_FALSE(pc->graphics_open());
  EXPECT_EQ(pc->video_mode(), 0x03);  // the text mode of start-up
}

struct StopCase {
  const char* name;
  std::vector<KeyStroke> keys;  // one per wait, the last one stops
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ViewerStops : public ::testing::TestWithParam<StopCase> {};

// The stop key still gets its own step, so the steps equal the number of keys. The equal number of
// waits shows that the program asks for no further key.
TEST_P(ViewerStops, AfterTheStepOfTheStopKeyAtOnce) {
  TestMachine pc;
  KeyHost host = KeyHost::Presses(GetParam().keys);
  EXPECT_EQ(RunViewer(pc, host), 0);
  const int steps = static_cast<int>(GetParam().keys.size());
  EXPECT_EQ(host.at_waits.size(), GetParam().keys.size());
  ASSERT_TRUE(host.at_close);
  EXPECT_TRUE(SameWindow(*host.at_close, ExpectedScreen(steps)));
  EXPECT_EQ(palview::Stopped, 1);
  EXPECT_EQ(pc->video_mode(), 0x03);
}

// F1 delivers two codes but must use up one wait and one step; were its second code left over, the
// steps and waits would no longer match the two keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerStops,
    ::testing::Values(StopCase{"EscFirst", {kEsc}},  // line 16 black, sample 17, " 17"
                      StopCase{"ExtendedKeyWithSecondCode27", {kExtended27}},
                      StopCase{"FunctionKeyCountsAsOnePress", {kF1, kEsc}},
                      StopCase{"EscAfterSomeSteps", {kSpace, kSpace, kSpace, kEsc}}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

TEST(Viewer, KeysPressedWhileAStepDrawsDoNotCount) {
  // Each direct write costs 1 ns and polls nothing, so the host can act after the
  // step's third write.
  platform::MachineConfig config;
  config.pace.video_write_ns = 1;
  config.pace.key_poll_ns = 0;
  TestMachine pc(config);
  // Three steps are expected, from Space, Space and Esc. The Esc, Space and Esc pressed 3 ns into
  // the first step must be dropped; if one of them counted, the program would not reach three
  // waits with these presses.
  KeyHost host({WaitPlan{{kSpace}, {kEsc, kSpace, kEsc}, 3}, WaitPlan{{kSpace}, {}, 1}, WaitPlan{{kEsc}, {}, 1}});
  EXPECT_EQ(RunViewer(pc, host), 0);
  EXPECT_EQ(host.at_waits.size(), 3u);
  ASSERT_TRUE(host.at_close);
  EXPECT_TRUE(SameWindow(*host.at_close, ExpectedScreen(3)));

  // The keys came in mid-step, which draws row by row, the erase pixel first.
  ASSERT_EQ(host.after_waits.size(), 1u);
  Window mid_step = ExpectedScreen(0);
  // At 1 ns a write, three writes are done: the erase and sample pixels of row 10, then the erase
  // pixel of row 11.
  mid_step[At(16, 10)] = 0;
  mid_step[At(7, 10)] = 17;
  mid_step[At(16, 11)] = 0;
  EXPECT_TRUE(SameWindow(host.after_waits[0], mid_step));
}

TEST(Viewer, NumberGoesThroughTheBiosOneCharacterPerCursorPlacement) {
  TestMachine pc;
  KeyHost host = KeyHost::Presses({kEsc});
  pc->record_interrupts(true);
  EXPECT_EQ(RunViewer(pc, host), 0);
  std::vector<platform::Registers> text_calls;
  // Other video calls, such as a mode change, are left out; only cursor placement (02h) and
  // character writes (09h) remain, two for each of the three characters.
  for (const platform::InterruptCall& call : pc->interrupt_log())
    if (call.number == 0x10 && (call.in.ah() == 0x02 || call.in.ah() == 0x09)) text_calls.push_back(call.in);
  ASSERT_EQ(text_calls.size(), 6u);
  const char text[] = " 17";
  for (std::size_t i = 0; i < 3; ++i) {
    const platform::Registers& locate = text_calls[2 * i];
    const platform::Registers& write = text_calls[2 * i + 1];
    EXPECT_EQ(locate.ah(), 0x02);
    EXPECT_EQ(locate.bh(), 0);
    EXPECT_EQ(locate.dh(), 2);
    EXPECT_EQ(locate.dl(), i + 1);
    EXPECT_EQ(write.ah(), 0x09);
    EXPECT_EQ(write.al(), static_cast<Byte>(text[i]));
    EXPECT_EQ(write.bl(), 7);
    EXPECT_EQ(write.bh(), 0);
    EXPECT_EQ(write.cx, 1);
  }
}

struct NumberCase {
  int steps;
  const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.steps << " steps, \"" << c.text << '"'; }

class ViewerNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ViewerNumber, IsPaddedToThreeCellsThatReplaceTheBandBeneath) {
  const NumberCase& c = GetParam();
  TestMachine pc;
  std::vector<KeyStroke> keys = Repeat(kSpace, c.steps);
  // A shorter run needs a stop key as its last press, while the full run ends by itself. `steps`
  // must be at least 1, as back() needs a key to replace.
  if (c.steps < kSteps) keys.back() = kEsc;
  KeyHost host = KeyHost::Presses(keys);
  EXPECT_EQ(RunViewer(pc, host), 0);
  EXPECT_EQ(palview::NumberText.view(), c.text);
  ASSERT_TRUE(host.at_close);
  const Window& screen = *host.at_close;
  for (int cell = 0; cell < 3; ++cell) {
    // Counted first and checked once, so a wrong cell gives one message instead of up to 64.
    int mismatches = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        mismatches += screen[At(8 + 8 * cell + x, 16 + y)] != (GlyphBit(c.text[cell], x, y) ? 7 : 0);
    EXPECT_EQ(mismatches, 0) << "cell " << cell + 1 << " of \"" << c.text << "\"";
  }
  // The band lines under the cells stand above and below them.
  for (int x = 16 + c.steps; x <= 31; ++x) {
    EXPECT_EQ(screen[At(x, 15)], x);
    EXPECT_EQ(screen[At(x, 24)], x);
  }
}

// 83 steps show 99, the last number that needs padding, and 84 show 100, the first that does not.
INSTANTIATE_TEST_SUITE_P(Steps, ViewerNumber,
                         ::testing::Values(NumberCase{1, " 17"}, NumberCase{83, " 99"}, NumberCase{84, "100"},
                                           NumberCase{kSteps, "248"}));

// The open can fail for two separate reasons: no adapter although the driver is there, or a VGA
// without its driver.
struct OpenFailure {
  const char* name;
  platform::Adapter adapter;
  bool driver_present;
};
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class ViewerOpenFails : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(ViewerOpenFails, StillDrawsStepsAndEndsWithCodeZeroInThe320x200Mode) {
  platform::MachineConfig config;
  config.adapter = GetParam().adapter;
  config.graphics_driver_present = GetParam().driver_present;
  TestMachine pc(config);
  KeyHost host = KeyHost::Presses({kSpace, kSpace, kEsc});
  EXPECT_EQ(RunViewer(pc, host), 0);
  ASSERT_EQ(host.at_waits.size(), 3u);
  EXPECT_TRUE(SameWindow(host.at_waits[0], ExpectedScreen(0)));
  // The close is reached even though the open failed.
  ASSERT_TRUE(host.at_close);
  EXPECT_TRUE(SameWindow(*host.at_close, ExpectedScreen(3)));
  EXPECT_FALSE(pc->graphics_open());
  EXPECT_EQ(pc->video_mode(), 0x13);  // the close had nothing to restore
}

INSTANTIATE_TEST_SUITE_P(Open, ViewerOpenFails,
                         ::testing::Values(OpenFailure{"NoAdapter", platform::Adapter::None, true},
                                           OpenFailure{"NoDriverFile", platform::Adapter::Vga, false}),
                         [](const ::testing::TestParamInfo<OpenFailure>& param) { return std::string(param.param.name); });

TEST(Viewer, RunsOnTheHeadlessHostFromAKeyScript) {
  std::string error;
  // The count in the script must equal kSteps, since it holds no stop key.
  std::optional<platform::KeyScript> keys = platform::ParseKeyScript("Space*232", error);
  ASSERT_TRUE(keys) << error;
  platform::Session session(testing_support::Headless(*keys), std::make_unique<platform::StringConsoleSink>());
  EXPECT_EQ(session.run(palview::Main).exit_status, 0);
  EXPECT_EQ(session.machine().key_waits(), kSteps);
  EXPECT_EQ(session.machine().video_mode(), 0x03);
}

}  // namespace
