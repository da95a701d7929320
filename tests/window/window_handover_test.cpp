// The hand-over between the window's two threads, without a display: the test is the
// window's thread, a small program runs on the machine's.
#include "platform/front/window/window_handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/run_program.h"
#include "platform/front/window/geometry.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::KeyAction;
using platform::KeyModifiers;
using platform::Machine;
using platform::ProgramExit;
using platform::ScreenPicture;
using platform::WindowFrame;
using platform::WindowHandover;
namespace usage = platform::key_usage;
using Clock = std::chrono::steady_clock;

constexpr KeyModifiers kNone{};
// The flags go by position, Ctrl second and Alt third: a change in the order of KeyModifiers would
// compile and press other keys.
constexpr KeyModifiers kCtrl{false, true, false, false, false};
constexpr KeyModifiers kAlt{false, false, true, false, false};

platform::MachineConfig PacedConfig() {
  platform::MachineConfig config;
  config.pace = platform::kSpeed386;  // key polls take time, so a key wait passes retraces
  return config;
}

Machine& M() { return platform::CurrentMachine(); }

// AH = 0 sets a video mode and AL = 13h is 320 by 200 with a byte a pixel, so what a program
// writes at offset 5 is looked for in pixels[5].
void SetMode13h() {
  platform::Registers regs;
  regs.ax = 0x0013;
  M().interrupt(0x10, regs);
}

// What the programs below leave for the test to look at.
std::atomic<int> key_read{-1};  // read while the program runs
// Plain integers, unlike key_read: the test reads them only after finish() has returned.
std::uint64_t wait_began_ns = 0;
std::uint64_t wait_ended_ns = 0;

// The first key is stored before the second wait begins, so the test can tell the two waits apart.
// The second wait is there for Ctrl+Break to end.
void ReadTwoKeys() {
  key_read = M().next_key();
  M().next_key();
}

void WaitForAKeyTimed() {
  wait_began_ns = M().now_ns();
  M().next_key();
  wait_ended_ns = M().now_ns();
}

// Does not return by itself, so a test that starts it must stop it before finish() can come back.
void WaitForeverInSteps() {
  for (;;) M().wait_ms(100);
}

void PauseTwoSeconds() {
  for (int i = 0; i < 20; ++i) M().wait_ms(100);
}

// 5 steps of 50 ms: the 250'000'000 ns that the pacer test expects as the least machine time.
void PauseAQuarterSecond() {
  for (int i = 0; i < 5; ++i) M().wait_ms(50);
}

// A second of machine time in 20 ms steps, long enough for several retraces, with a new pixel at
// each step. The values start at 1, so the first pixel drawn differs from 0 too.
void DrawForAWhile() {
  SetMode13h();
  for (int i = 0; i < 50; ++i) {
    M().video_window()[i] = static_cast<Byte>(i + 1);
    M().wait_ms(20);
  }
}

// 0x1E is the make code of A and 0x02 the left Shift flag. All three inputs must hold at the same
// look; if one never arrives the program does not end, and neither does the test's finish().
void WaitUntilHeldKeyAndPointer() {
  while (!(M().key_held(0x1E) && M().shift_flags() == 0x02 && M().mouse_input().x == 100)) M().wait_ms(10);
}

// The 30 ms let retraces show the new mode first. The pixel is written after them, so only a
// picture taken at the program's end can hold it.
void DrawAfterTheLastRetrace() {
  SetMode13h();
  M().wait_ms(30);
  M().video_window()[5] = 9;  // no retrace passes after this
}

// The test as the window's thread: counts the wakes, waits for a condition.
class HandoverTest : public testing::Test {
 protected:
  HandoverTest() : pc_(PacedConfig()) {}

  // The callback may run on another thread than the test's, so it counts under mutex_. It is
  // handed over before the program starts, so that no wake is missed.
  void start(void (*program)(), const platform::KeyScript& keys = {}) {
    handover_ = std::make_unique<WindowHandover>(keys, [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++wakes_;
      woken_.notify_all();
    });
    handover_->start(pc_.machine(), program, sink_);
  }

  // Waits, looking after each wake, until `done` holds; false after 10 s.
  template <typename Done>
  bool wait_until(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // done() is asked without the lock, so a wake can slip in between the look and the wait.
    // Waiting at most 20 ms at a time bounds that delay, and also finds changes that may come
    // without a wake, such as key_read.
    while (!done()) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Gives up only on a timeout past the deadline, and then looks once more, so a condition met
      // during the last wait still counts.
      if (woken_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(20))) ==
              std::cv_status::timeout &&
          Clock::now() >= deadline)
        return done();
    }
    return true;
  }

  // The exit status that the program's end gives.
  int finish() {
    // A program that returns by itself gives 0; one that is ended gives the code carried by
    // ProgramExit, whose message is kept for the test. Any other exception passes through and
    // fails the test.
    try {
      handover_->finish();
    } catch (const ProgramExit& exit) {
      message_ = exit.message;
      return exit.code;
    }
    return 0;
  }

  testing_support::TestMachine pc_;
  platform::RetraceSink sink_;
  std::unique_ptr<WindowHandover> handover_;
  std::string message_;
  // Guards wakes_ while the program runs; the test that reads the count without it does so after
  // finish().
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

TEST_F(HandoverTest, KeysTypedInTheWindowReachTheProgramAndCtrlBreakEndsIt) {
  start(ReadTwoKeys);
  ASSERT_TRUE(wait_until([&] { return handover_->status().waiting_for_key; }));
  EXPECT_EQ(handover_->key_event(usage::kA, kNone, true, false), KeyAction::None);
  handover_->key_event(usage::kA, kNone, false, false);
  // waiting_for_key alone could still mean the first wait. key_read stays -1 until the first
  // next_key() has returned, so it is looked at first.
  ASSERT_TRUE(wait_until([&] { return key_read == 'a' && handover_->status().waiting_for_key; }));
  // Ctrl+Break, as Ctrl+Pause in the window.
  handover_->key_event(usage::kPause, kCtrl, true, false);
  ASSERT_TRUE(wait_until([&] { return handover_->status().ended; })) << "Ctrl+Break did not reach the program";
  EXPECT_EQ(finish(), 255);
  EXPECT_EQ(pc_.console().text(), "^C\n");
  // The status can still be read after finish(), and the key wait that was broken off must not
  // linger in it.
  const platform::WindowStatus status = handover_->status();
  EXPECT_TRUE(status.ended);
  EXPECT_EQ(status.exit_status, 255);
  EXPECT_FALSE(status.waiting_for_key);
}

TEST_F(HandoverTest, TheWindowDoesFullscreenAndScreenshotsTheHandOverTheRest) {
  start(WaitForeverInSteps);
  EXPECT_EQ(handover_->key_event(usage::kEnter, kAlt, true, false), KeyAction::ToggleFullscreen);
  EXPECT_EQ(handover_->key_event(usage::kEnter, kAlt, true, true), KeyAction::None);  // a repeat
  EXPECT_EQ(handover_->key_event(usage::kF5, kCtrl, true, false), KeyAction::Screenshot);
  // Two presses with no release between them: each press that is not a repeat toggles the pause.
  // Fast-forward, below, lasts only while its key is down.
  handover_->key_event(usage::kPause, kAlt, true, false);
  EXPECT_TRUE(handover_->status().paused);
  handover_->key_event(usage::kPause, kAlt, true, false);
  EXPECT_FALSE(handover_->status().paused);
  handover_->key_event(usage::kF12, kAlt, true, false);
  EXPECT_TRUE(handover_->status().fast_forward);
  handover_->key_event(usage::kF12, kAlt, false, false);  // F12 let go
  EXPECT_FALSE(handover_->status().fast_forward);
  handover_->stop();
  EXPECT_EQ(finish(), 255);
}

TEST_F(HandoverTest, HeldKeysModifiersAndThePointerReachTheMachine) {
  start(WaitUntilHeldKeyAndPointer);
  handover_->key_event(usage::kA, kNone, true, false);
  // The key event above carries no modifiers; the Shift flag that the program looks for comes by
  // this call alone.
  handover_->set_shift_flags(0x02);
  Machine::MouseInput pointer;
  pointer.x = 100;
  pointer.y = 50;
  pointer.buttons = 1;
  handover_->set_mouse_input(pointer);
  EXPECT_EQ(finish(), 0);
  // The program looks only at x; comparing the whole input checks y and the buttons too.
  EXPECT_EQ(pc_->mouse_input(), pointer);
}

TEST(HeldScanCode, KeysByTheirMakeCodes) {
  // Usages on the left, make codes on the right. The numbers 0xE0 and 0xE2 are left Ctrl and left
  // Alt, and a usage with no make code, here 0xFF, gives 0.
  const int cases[][2] = {{usage::kA, 0x1E}, {usage::kEnter, 0x1C}, {usage::kF1, 0x3B}, {usage::kF12, 0x58},
                          {usage::kUp, 0x48}, {usage::kLeftShift, 0x2A}, {0xE0, 0x1D}, {0xE2, 0x38},
                          {usage::kKeypad5, 0x4C}, {0xFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::HeldScanCode(c[0]), c[1]) << "usage " << c[0];
}

TEST_F(HandoverTest, ClosingTheWindowAndStopSignalsEndTheProgramRunningOrPaused) {
  for (const bool paused : {false, true}) {
    for (const bool signal : {false, true}) {
      SCOPED_TRACE(testing::Message() << (paused ? "paused, " : "running, ") << (signal ? "a signal" : "a close"));
      // Each of the four cases has its own machine, sink and hand-over, so none begins already
      // stopped or paused by the one before.
      testing_support::TestMachine pc(PacedConfig());
      platform::RetraceSink sink;
      WindowHandover handover({}, [] {});
      handover.start(pc.machine(), WaitForeverInSteps, sink);
      if (paused) handover.key_event(usage::kPause, kAlt, true, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // The signal's way goes to the machine and bypasses the hand-over, yet the status must
      // report the run as stopped in both cases.
      if (signal)
        pc->request_stop();  // what the signal handler does
      else
        handover.stop();
      const auto deadline = Clock::now() + std::chrono::seconds(5);
      // The wake callback here does nothing, so the status is polled. Looking for the end before
      // finish() lets a lost stop be reported within 5 s.
      while (!handover.status().ended && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(handover.status().ended) << "the stop did not reach the program";
      int code = 0;
      try {
        handover.finish();
      } catch (const ProgramExit& exit) {
        code = exit.code;
      }
      EXPECT_EQ(code, 255);
      // Stopped, so the window closes instead of showing how the program ended.
      EXPECT_TRUE(handover.status().stopped);
    }
  }
}

// A recording that cannot be written: its output fails at the second frame.
class FailingOutput final : public platform::FrameOutput {
 public:
  void show(const ScreenPicture&, std::uint64_t) override {
    // The first frame goes through, so the failure falls in the middle of the run and not at its
    // start.
    if (++frames_ == 2) throw std::runtime_error("cannot write run.gif: No space left on device");
  }

 private:
  int frames_ = 0;
};

TEST_F(HandoverTest, AnOutputFailingMidRunEndsTheRunWithStatus1) {
  FailingOutput recording;
  // Added before start(), so the output is in place for the program's first frame.
  sink_.add_output(recording);
  start(DrawForAWhile);
  // What show() threw comes back from finish() as a ProgramExit, with the exception's text as its
  // message.
  EXPECT_EQ(finish(), platform::kExitFailure);
  EXPECT_EQ(message_, "cannot write run.gif: No space left on device");
  EXPECT_EQ(handover_->status().exit_status, platform::kExitFailure);
}

TEST_F(HandoverTest, FramesFollowTheScreenAndTheLastShowsItAsTheProgramLeftIt) {
  start(DrawAfterTheLastRetrace);
  EXPECT_EQ(finish(), 0);
  WindowFrame frame;
  // No frame was taken during the run, yet the first one taken must be the final picture and no
  // other may follow: frames not taken are replaced, not queued.
  ASSERT_TRUE(handover_->take_frame(frame));
  EXPECT_EQ(frame.picture.width, 320);
  EXPECT_EQ(frame.picture.pixels[5], 9);
  EXPECT_FALSE(handover_->take_frame(frame)) << "a frame is given once";
  EXPECT_TRUE(handover_->status().ended);
  EXPECT_EQ(handover_->status().exit_status, 0);
  EXPECT_GT(wakes_, 0);
}

// The hand-over passes a picture on whole, palette and all.
TEST_F(HandoverTest, APaletteOnlyChangeIsHandedOver) {
  start(WaitForeverInSteps);
  ScreenPicture picture;
  picture.width = 320;
  picture.height = 200;
  picture.pixels.assign(320 * 200, 1);
  handover_->show(picture, 0);
  WindowFrame frame;
  ASSERT_TRUE(handover_->take_frame(frame));
  // Every pixel has colour 1, so this turns the whole picture full red without changing a single
  // pixel byte. A comparison of pixels alone would miss it.
  picture.palette[1] = platform::Rgb6{63, 0, 0};
  handover_->show(picture, 14'000'000);
  ASSERT_TRUE(handover_->take_frame(frame));
  EXPECT_EQ(frame.picture, picture);
  handover_->stop();
  finish();
}

TEST(ChangedRows, EveryRowForANewSizeOrPaletteElseTheSpanThatDiffers) {
  ScreenPicture shown;
  shown.width = 320;
  shown.height = 200;
  shown.pixels.assign(320 * 200, 0);
  ScreenPicture next = shown;
  EXPECT_TRUE(platform::ChangedRows(shown, next).empty());
  // The changes are in rows 10 and 20, and the span's end is one past the last: {10, 21}. The row
  // at 20 differs only in its last column, 319, so a row must be compared to its end.
  next.pixels[10 * 320 + 5] = 1;
  next.pixels[20 * 320 + 319] = 1;
  EXPECT_EQ(platform::ChangedRows(shown, next), (platform::RowSpan{10, 21}));
  ScreenPicture recoloured = shown;
  recoloured.palette[0] = platform::Rgb6{1, 2, 3};
  EXPECT_EQ(platform::ChangedRows(shown, recoloured), (platform::RowSpan{0, 200}));
  // With a new size the span covers the rows of the new picture, 400, not the 200 of the one
  // shown.
  ScreenPicture text;
  text.width = 720;
  text.height = 400;
  text.pixels.assign(720 * 400, 0);
  EXPECT_EQ(platform::ChangedRows(shown, text), (platform::RowSpan{0, 400}));
}

TEST_F(HandoverTest, ThePacerNeverRunsTheMachineAheadOfTheWallClock) {
  // Taken before start(), so the time to start and finish the thread counts as wall time and
  // cannot make the machine seem ahead.
  const auto began = Clock::now();
  start(PauseAQuarterSecond);
  EXPECT_EQ(finish(), 0);
  const auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - began).count();
  // Real time is kept from the first retrace on, up to the last: a retrace period at
  // either end is not slept.
  EXPECT_GE(static_cast<std::uint64_t>(wall_ns) + 2 * platform::RetraceTimeNs(1), pc_->now_ns());
  // Without this a machine whose clock hardly moved would pass the check above.
  EXPECT_GE(pc_->now_ns(), 250'000'000u);
}

TEST_F(HandoverTest, FastForwardSpeedsPausesButAKeyWaitKeepsRealTime) {
  // A two-second pause goes by at once...
  const auto began = Clock::now();
  start(PauseTwoSeconds);
  handover_->set_fast_forward(true);
  EXPECT_EQ(finish(), 0);
  // In real time the pause would take about 2 s, so ending within 1.5 s shows that it was not
  // slept in full.
  EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(1500));

  // ...but a key wait under fast-forward lasts on the machine what it lasts for the user.
  testing_support::TestMachine pc(PacedConfig());
  platform::RetraceSink sink;
  WindowHandover handover({}, [] {});
  // Set before the start, so the key wait is under fast-forward from its beginning.
  handover.set_fast_forward(true);
  handover.start(pc.machine(), WaitForAKeyTimed, sink);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!handover.status().waiting_for_key && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(handover.status().waiting_for_key);
  // Taken once the poll has seen the wait, so a little after the machine began it; the two retrace
  // periods allowed at the end make up for that.
  const auto wait_began = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  handover.key_event(usage::kSpace, kNone, true, false);
  // Called directly, not through the fixture: this program returns by itself, so a ProgramExit
  // here would be a failure.
  handover.finish();
  const auto waited_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wait_began).count();
  const std::uint64_t machine_wait_ns = wait_ended_ns - wait_began_ns;
  // The user waits at least 300 ms, so 250 ms leaves 50 ms of room below. The upper bound catches
  // a machine that races through the wait.
  EXPECT_GE(machine_wait_ns, 250'000'000u);
  EXPECT_LE(machine_wait_ns, static_cast<std::uint64_t>(waited_ns) + 2 * platform::RetraceTimeNs(1));
}

}  // namespace
