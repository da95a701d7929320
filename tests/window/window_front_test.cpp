// The window front end over a stand-in display: the test is the window's thread, a small
// program runs on the machine's, and the run keeps real time as in a window.
#include "platform/front/window/window_front.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/front/window/geometry.h"
#include "platform/runtime.h"

namespace {

using platform::Byte;
using platform::KeyAction;
using platform::Machine;
using platform::ScreenPicture;
using platform::SessionOutcome;
using platform::ShiftState;
using platform::WindowControls;
using platform::WindowFrame;
namespace usage = platform::key_usage;
using Clock = std::chrono::steady_clock;

const ShiftState kNone{};
const ShiftState kCtrl{false, false, true, false, false, false, false};
const ShiftState kAlt{false, false, false, true, false, false, false};
const ShiftState kLeftShift{true, false, false, false, false, false, false};

platform::MachineConfig PacedConfig() {
  platform::MachineConfig config;
  config.pace = platform::kSpeed386;  // key polls take time, so a key wait passes retraces
  return config;
}

Machine& M() { return platform::CurrentMachine(); }

void SetMode13h() {
  platform::Registers regs;
  regs.ax = 0x0013;
  M().interrupt(0x10, regs);
}

// What the programs below leave for the test to look at.
std::atomic<int> key_read{-1};  // read while the program runs
std::uint64_t wait_began_ns = 0;
std::uint64_t wait_ended_ns = 0;

void ReadTwoKeys() {
  key_read = M().next_key();
  M().next_key();
}

void WaitForAKeyTimed() {
  wait_began_ns = M().now_ns();
  M().next_key();
  wait_ended_ns = M().now_ns();
}

void WaitForeverInSteps() {
  for (;;) M().wait_ms(100);
}

void PauseTwoSeconds() {
  for (int i = 0; i < 20; ++i) M().wait_ms(100);
}

std::uint64_t paused_until_ns = 0;
void PauseAQuarterSecond() {
  for (int i = 0; i < 5; ++i) M().wait_ms(50);
  paused_until_ns = M().now_ns();
}

void DrawForAWhile() {
  SetMode13h();
  for (int i = 0; i < 50; ++i) {
    M().video_window()[i] = static_cast<Byte>(i + 1);
    M().wait_ms(20);
  }
}

// Draws without ever waiting for a key: a pixel a frame's time, for about a second.
void DrawWithoutWaiting() {
  SetMode13h();
  for (int i = 0; i < 70; ++i) {
    platform::VideoMemory()[i] = static_cast<Byte>(i + 1);
    platform::ChargeVideoWrites(2400);  // 14.4 ms at the 386's pace
  }
}

void WaitUntilHeldKeyAndPointer() {
  while (!(M().key_held(0x1E) && M().shift_flags() == 0x02 && M().mouse_input().x == 100)) M().wait_ms(10);
}

// Records what port 60h gives at each change, until Esc is let go. The window's thread
// reads the count while the program writes.
std::array<Byte, 16> port_60h_seen{};
std::atomic<std::size_t> port_60h_changes{0};
void WatchPort60h() {
  port_60h_changes = 0;
  Byte last = platform::InPort(0x60);
  while (last != 0x81 && port_60h_changes < port_60h_seen.size()) {
    const Byte now = platform::InPort(0x60);
    if (now != last) port_60h_seen[port_60h_changes++] = now;
    last = now;
    M().wait_ms(1);
  }
}

// A tone on the speaker until a key.
void ToneUntilAKey() {
  platform::OutPort(0x43, 0xB6);
  platform::OutPort(0x42, 0x00);
  platform::OutPort(0x42, 0x10);
  platform::OutPort(0x61, 0x03);
  while (!platform::KeyWaiting()) M().wait_ms(20);
  platform::OutPort(0x61, 0x00);
}

void DrawAfterTheLastRetrace() {
  SetMode13h();
  M().wait_ms(30);
  M().video_window()[5] = 9;  // no retrace passes after this
}

// A display that is the test: run() calls the test's function on the window's thread.
class StandInDisplay final : public platform::WindowDisplay {
 public:
  using User = std::function<void(WindowControls&, StandInDisplay&)>;
  explicit StandInDisplay(User user) : user_(std::move(user)) {}

  void wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
    woken_.notify_all();
  }
  std::string run(WindowControls& controls) override {
    user_(controls, *this);
    return lost_;
  }

  // Waits, looking after each wake, until `done` holds; false after 10 s.
  template <typename Done>
  bool wait_until(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::unique_lock<std::mutex> lock(mutex_);
      woken_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
      if (Clock::now() >= deadline) return done();
    }
    return true;
  }
  int wakes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakes_;
  }
  void lose_display(std::string why) { lost_ = std::move(why); }

  void play_sound(const std::int16_t* samples, std::size_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) sounding_ += samples[i] != 0 ? 1 : 0;
    played_ += count;
  }
  // The samples played, and how many of them were not silence.
  std::pair<std::size_t, std::size_t> sound() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {played_, sounding_};
  }

 private:
  User user_;
  std::string lost_;
  std::size_t played_ = 0;
  std::size_t sounding_ = 0;
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

// The session of the run in a window, for what a signal handler does to it.
std::atomic<platform::Session*> running_session{nullptr};

// Runs `program` in a window whose thread is `user`.
struct WindowRun {
  SessionOutcome outcome;
  std::string console;
};
WindowRun RunInWindow(void (*program)(), const StandInDisplay::User& user, platform::KeyScript keys = {},
                      std::vector<platform::FrameOutput*> outputs = {}) {
  platform::WindowFront front(std::make_unique<StandInDisplay>(user));
  platform::SessionSettings settings;
  settings.machine = PacedConfig();
  settings.keys = std::move(keys);
  front.configure(settings);
  auto* console = new platform::StringConsoleSink;
  platform::Session session(settings, std::unique_ptr<platform::ConsoleSink>(console));
  for (platform::FrameOutput* output : outputs) session.frames().add_output(*output);
  WindowRun run;
  running_session = &session;
  run.outcome = front.run(session, program);
  running_session = nullptr;
  run.console = console->text();
  return run;
}

// The window's thread's part when the test only waits for the end.
void WaitForTheEnd(WindowControls& controls, StandInDisplay& display) {
  ASSERT_TRUE(display.wait_until([&] { return controls.status().ended; }));
}

TEST(WindowFront, KeysTypedInTheWindowReachTheProgramAndCtrlBreakEndsIt) {
  const WindowRun run = RunInWindow(ReadTwoKeys, [](WindowControls& controls, StandInDisplay& display) {
    ASSERT_TRUE(display.wait_until([&] { return controls.status().waiting_for_key; }));
    EXPECT_EQ(controls.key_event(usage::kA, kNone, true, false), KeyAction::None);
    controls.key_event(usage::kA, kNone, false, false);
    ASSERT_TRUE(display.wait_until([&] { return key_read == 'a' && controls.status().waiting_for_key; }));
    // Ctrl+Break, as Ctrl+Pause in the window.
    controls.key_event(usage::kPause, kCtrl, true, false);
    ASSERT_TRUE(display.wait_until([&] { return controls.status().ended; })) << "Ctrl+Break did not reach the program";
    const platform::SessionStatus status = controls.status();
    EXPECT_EQ(status.exit_status, 255);
    EXPECT_FALSE(status.waiting_for_key);
  });
  EXPECT_EQ(run.outcome.exit_status, 255);
  EXPECT_EQ(run.console, "^C\n");
}

TEST(WindowFront, TheWindowDoesFullscreenAndScreenshotsTheRunTheRest) {
  RunInWindow(WaitForeverInSteps, [](WindowControls& controls, StandInDisplay&) {
    EXPECT_EQ(controls.key_event(usage::kEnter, kAlt, true, false), KeyAction::ToggleFullscreen);
    EXPECT_EQ(controls.key_event(usage::kEnter, kAlt, true, true), KeyAction::None);  // a repeat
    EXPECT_EQ(controls.key_event(usage::kF5, kCtrl, true, false), KeyAction::Screenshot);
    controls.key_event(usage::kPause, kAlt, true, false);
    EXPECT_TRUE(controls.status().paused);
    controls.key_event(usage::kPause, kAlt, true, false);
    EXPECT_FALSE(controls.status().paused);
    controls.key_event(usage::kF12, kAlt, true, false);
    EXPECT_TRUE(controls.status().fast_forward);
    controls.key_event(usage::kF12, kAlt, false, false);  // F12 let go
    EXPECT_FALSE(controls.status().fast_forward);
    controls.stop();
  });
}

TEST(WindowFront, HeldKeysModifiersAndThePointerReachTheMachine) {
  Machine::MouseInput pointer;
  pointer.x = 100;
  pointer.y = 50;
  pointer.buttons = 1;
  const WindowRun run = RunInWindow(WaitUntilHeldKeyAndPointer, [&](WindowControls& controls, StandInDisplay& display) {
    controls.key_event(usage::kA, kLeftShift, true, false);
    controls.set_mouse_input(pointer);
    WaitForTheEnd(controls, display);
  });
  EXPECT_EQ(run.outcome.exit_status, 0);
}

// A key held, repeated and let go reaches port 60h as the keyboard sends it: make codes,
// the repeats' make codes and the break code, each in its turn; Shift too.
TEST(WindowFront, MakeRepeatAndBreakCodesReachPort60hInOrder) {
  RunInWindow(WatchPort60h, [](WindowControls& controls, StandInDisplay& display) {
    auto settle = [&] {
      const std::size_t seen = port_60h_changes;
      display.wait_until([&] { return port_60h_changes > seen; });
    };
    controls.key_event(0xE1, kLeftShift, true, false);  // left Shift down
    settle();
    controls.key_event(usage::kA, kLeftShift, true, false);
    settle();
    controls.key_event(usage::kA, kLeftShift, false, false);
    settle();
    controls.key_event(0xE1, kNone, false, false);
    settle();
    controls.key_event(usage::kEscape, kNone, true, false);
    settle();
    controls.key_event(usage::kEscape, kNone, false, false);
    WaitForTheEnd(controls, display);
  });
  ASSERT_EQ(port_60h_changes, 6u);
  EXPECT_EQ(std::vector<Byte>(port_60h_seen.begin(), port_60h_seen.begin() + 6),
            (std::vector<Byte>{0x2A, 0x1E, 0x9E, 0xAA, 0x01, 0x81}));
}

TEST(WindowFront, ClosingTheWindowAndStopSignalsEndTheProgramRunningOrPaused) {
  for (const bool paused : {false, true}) {
    for (const bool signal : {false, true}) {
      SCOPED_TRACE(testing::Message() << (paused ? "paused, " : "running, ") << (signal ? "a signal" : "a close"));
      const WindowRun run = RunInWindow(WaitForeverInSteps, [&](WindowControls& controls, StandInDisplay& display) {
        if (paused) controls.key_event(usage::kPause, kAlt, true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (signal)
          running_session.load()->machine().request_stop();  // what the signal handler does
        else
          controls.stop();
        ASSERT_TRUE(display.wait_until([&] { return controls.status().ended; })) << "the stop did not reach the program";
        // Stopped, so the window closes instead of showing how the program ended.
        EXPECT_TRUE(controls.status().stopped);
      });
      EXPECT_EQ(run.outcome.exit_status, 255);
    }
  }
}

// A recording that cannot be written: its output fails at the second frame.
class FailingOutput final : public platform::FrameOutput {
 public:
  void show(const ScreenPicture&, std::uint64_t) override {
    if (++frames_ == 2) throw std::runtime_error("cannot write run.gif: No space left on device");
  }

 private:
  int frames_ = 0;
};

TEST(WindowFront, AnOutputFailingMidRunEndsTheRunWithStatus1) {
  FailingOutput recording;
  const WindowRun run = RunInWindow(DrawForAWhile, WaitForTheEnd, {}, {&recording});
  EXPECT_EQ(run.outcome.exit_status, platform::kExitFailure);
  EXPECT_EQ(run.outcome.messages, std::vector<std::string>{"cannot write run.gif: No space left on device"});
}

TEST(WindowFront, FramesFollowTheScreenAndTheLastShowsItAsTheProgramLeftIt) {
  int wakes = 0;
  const WindowRun run = RunInWindow(DrawAfterTheLastRetrace, [&](WindowControls& controls, StandInDisplay& display) {
    WaitForTheEnd(controls, display);
    WindowFrame frame;
    ASSERT_TRUE(controls.take_frame(frame));
    EXPECT_EQ(frame.picture.width, 320);
    EXPECT_EQ(frame.picture.pixels[5], 9);
    EXPECT_FALSE(controls.take_frame(frame)) << "a frame is given once";
    EXPECT_EQ(controls.status().exit_status, 0);
    wakes = display.wakes();
  });
  EXPECT_EQ(run.outcome.exit_status, 0);
  EXPECT_GT(wakes, 0);
}

// A program that draws without ever waiting for a key still wakes the window with its
// frames, one after another as they come.
TEST(WindowFront, ADrawingProgramWakesTheWindowWithEachNewFrame) {
  std::vector<Byte> last_pixels_seen;
  RunInWindow(DrawWithoutWaiting, [&](WindowControls& controls, StandInDisplay& display) {
    WindowFrame frame;
    while (display.wait_until([&] { return controls.take_frame(frame) || controls.status().ended; }) &&
           !controls.status().ended) {
      if (frame.picture.width == 320) {
        int drawn = 0;
        while (drawn < 70 && frame.picture.pixels[static_cast<std::size_t>(drawn)] != 0) ++drawn;
        last_pixels_seen.push_back(static_cast<Byte>(drawn));
      }
    }
  });
  ASSERT_GE(last_pixels_seen.size(), 20u) << "the window was not woken for the program's frames";
  for (std::size_t i = 1; i < last_pixels_seen.size(); ++i) EXPECT_GE(last_pixels_seen[i], last_pixels_seen[i - 1]);
}

// The window is given a picture whole, palette and all.
TEST(WindowFront, APaletteOnlyChangeIsHandedOver) {
  RunInWindow(WaitForeverInSteps, [](WindowControls& controls, StandInDisplay&) {
    auto& front = dynamic_cast<platform::WindowFront&>(controls);
    ScreenPicture picture;
    picture.width = 320;
    picture.height = 200;
    picture.pixels.assign(320 * 200, 1);
    front.show(picture, 0);
    WindowFrame frame;
    ASSERT_TRUE(controls.take_frame(frame));
    picture.palette[1] = platform::Rgb6{63, 0, 0};
    front.show(picture, 14'000'000);
    ASSERT_TRUE(controls.take_frame(frame));
    EXPECT_EQ(frame.picture, picture);
    controls.stop();
  });
}

TEST(ChangedRows, EveryRowForANewSizeOrPaletteElseTheSpanThatDiffers) {
  ScreenPicture shown;
  shown.width = 320;
  shown.height = 200;
  shown.pixels.assign(320 * 200, 0);
  ScreenPicture next = shown;
  EXPECT_TRUE(platform::ChangedRows(shown, next).empty());
  next.pixels[10 * 320 + 5] = 1;
  next.pixels[20 * 320 + 319] = 1;
  EXPECT_EQ(platform::ChangedRows(shown, next), (platform::RowSpan{10, 21}));
  ScreenPicture recoloured = shown;
  recoloured.palette[0] = platform::Rgb6{1, 2, 3};
  EXPECT_EQ(platform::ChangedRows(shown, recoloured), (platform::RowSpan{0, 200}));
  ScreenPicture text;
  text.width = 720;
  text.height = 400;
  text.pixels.assign(720 * 400, 0);
  EXPECT_EQ(platform::ChangedRows(shown, text), (platform::RowSpan{0, 400}));
}

TEST(WindowFront, ThePacerNeverRunsTheMachineAheadOfTheWallClock) {
  const auto began = Clock::now();
  RunInWindow(PauseAQuarterSecond, WaitForTheEnd);
  const std::uint64_t machine_ns = paused_until_ns;
  const auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - began).count();
  // Real time is kept from the first retrace on, up to the last: a retrace period at
  // either end is not slept.
  EXPECT_GE(static_cast<std::uint64_t>(wall_ns) + 2 * platform::RetraceTimeNs(1), machine_ns);
  EXPECT_GE(machine_ns, 250'000'000u);
}

TEST(WindowFront, FastForwardSpeedsPausesButAKeyWaitKeepsRealTime) {
  // A two-second pause goes by at once...
  const auto began = Clock::now();
  RunInWindow(PauseTwoSeconds, [](WindowControls& controls, StandInDisplay& display) {
    controls.set_fast_forward(true);
    WaitForTheEnd(controls, display);
  });
  EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(1500));

  // ...but a key wait under fast-forward lasts on the machine what it lasts for the user.
  std::int64_t waited_ns = 0;
  RunInWindow(WaitForAKeyTimed, [&](WindowControls& controls, StandInDisplay& display) {
    controls.set_fast_forward(true);
    ASSERT_TRUE(display.wait_until([&] { return controls.status().waiting_for_key; }));
    const auto wait_began = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    controls.key_event(usage::kSpace, kNone, true, false);
    WaitForTheEnd(controls, display);
    waited_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wait_began).count();
  });
  const std::uint64_t machine_wait_ns = wait_ended_ns - wait_began_ns;
  EXPECT_GE(machine_wait_ns, 250'000'000u);
  EXPECT_LE(machine_wait_ns, static_cast<std::uint64_t>(waited_ns) + 2 * platform::RetraceTimeNs(1));
}

TEST(WindowFront, ALostDisplayStopsTheProgramAndEndsTheRunWithStatus1) {
  const WindowRun run = RunInWindow(WaitForeverInSteps, [](WindowControls&, StandInDisplay& display) {
    display.lose_display("the connection to the display was lost");
  });
  EXPECT_EQ(run.outcome.exit_status, platform::kExitFailure);
  EXPECT_EQ(run.outcome.messages, std::vector<std::string>{"the connection to the display was lost"});
}

// The window hears the run's samples; Ctrl+F8 mutes them, for the window alone, and again
// lets them through.
TEST(WindowFront, TheWindowPlaysTheSoundAndCtrlF8MutesIt) {
  RunInWindow(ToneUntilAKey, [](WindowControls& controls, StandInDisplay& display) {
    ASSERT_TRUE(display.wait_until([&] { return display.sound().second > 1000; }));
    EXPECT_FALSE(controls.status().muted);
    const ShiftState ctrl = kCtrl;
    controls.key_event(usage::kF8, ctrl, true, false);
    controls.key_event(usage::kF8, ctrl, false, false);
    EXPECT_TRUE(controls.status().muted);
    // A block already on its way may still sound; those after it are silence.
    const std::size_t toggled_at = display.sound().first;
    ASSERT_TRUE(display.wait_until([&] { return display.sound().first > toggled_at + 1000; }));
    const std::size_t muted_from = display.sound().first;
    const std::size_t sounding = display.sound().second;
    ASSERT_TRUE(display.wait_until([&] { return display.sound().first > muted_from + 2000; }));
    EXPECT_EQ(display.sound().second, sounding) << "muted";
    controls.key_event(usage::kF8, ctrl, true, false);
    EXPECT_FALSE(controls.status().muted);
    ASSERT_TRUE(display.wait_until([&] { return display.sound().second > sounding + 1000; }));
    controls.key_event(usage::kSpace, kNone, true, false);
    WaitForTheEnd(controls, display);
  });
}

}  // namespace
