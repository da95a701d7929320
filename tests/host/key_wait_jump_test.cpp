// A key wait jumps its clock to the next event instead of polling one poll at a time: the
// programs' whole runs, jumped and polled, must be the same frame for frame and time for time.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catcher/catcher.h"
#include "demo/frame.h"
#include "paint/paint.h"
#include "palview/viewer.h"
#include "plasma/plasma.h"
#include "sprite/sprite.h"
#include "tune/tune.h"
#include "platform/front/headless/headless_front.h"
#include "platform/video/frame_bus.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "test_session.h"

namespace {

using platform::Machine;

std::uint64_t Hash(const platform::Byte* bytes, std::size_t size, std::uint64_t hash = 14695981039346656037ull) {
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

struct Event {
  // r: retrace seen, f: frame shown, w: key wait begun, k: keys pressed, c: graphics close
  char kind;
  std::uint64_t ns;    // machine time
  std::uint64_t what;  // the retrace's number, the picture's hash, or the keys in the buffer
  friend bool operator==(const Event&, const Event&) = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << e.kind << '@' << e.ns << ':' << e.what;
}

class FrameLog final : public platform::FrameOutput {
 public:
  explicit FrameLog(std::vector<Event>& events) : events_(events) {}
  void show(const platform::ScreenPicture& picture, std::uint64_t time_ns) override {
    std::uint64_t hash = Hash(picture.pixels.data(), picture.pixels.size());
    hash = Hash(reinterpret_cast<const platform::Byte*>(picture.palette.data()), sizeof picture.palette, hash);
    events_.push_back({'f', time_ns, hash});
  }

 private:
  std::vector<Event>& events_;
};

// The headless front end of a real run, with every moment it acts on written down.
class LoggingWatcher final : public platform::SessionWatcher {
 public:
  LoggingWatcher(platform::SnapshotSettings snapshots, std::vector<Event>& events)
      : inner_(std::move(snapshots)), events_(events) {}
  void on_retrace(const Machine& m) override { events_.push_back({'r', m.now_ns(), m.retraces()}); }
  std::uint64_t on_time(const Machine& m) override {
    if (m.keys_buffered() != buffered_) {
      buffered_ = m.keys_buffered();
      events_.push_back({'k', m.now_ns(), buffered_});
    }
    return inner_.on_time(m);
  }
  void on_key_wait(const Machine& m) override {
    events_.push_back({'w', m.now_ns(), Hash(m.video_window(), platform::kVideoWindowBytes)});
    inner_.on_key_wait(m);
  }
  void on_graphics_close(const Machine& m) override {
    events_.push_back({'c', m.now_ns(), Hash(m.video_window(), platform::kVideoWindowBytes)});
    inner_.on_graphics_close(m);
  }

 private:
  platform::HeadlessFront inner_;
  std::vector<Event>& events_;
  std::size_t buffered_ = 0;
};

struct RunLog {
  std::vector<Event> events;
  int exit_code = 0;
  std::uint64_t end_ns = 0;
  std::uint64_t polls = 0;
  std::uint64_t retraces = 0;
  std::uint64_t calls = 0;
};

struct JumpCase {
  const char* name;
  void (*program)();
  const char* command_line;
  const char* keys;
  std::vector<std::uint64_t> snapshot_at_ns;
  platform::PaceProfile pace;
};

RunLog RunOnce(const JumpCase& c, bool jump, bool frames) {
  RunLog run;
  std::string error;
  auto keys = platform::ParseKeyScript(c.keys, error);
  EXPECT_TRUE(keys) << error;
  platform::MachineConfig config;
  config.command_line = c.command_line;
  config.pace = c.pace;
  config.jump_key_waits = jump;
  config.mouse_driver = !keys->mouse.empty();  // as the script's mouse events install one
  platform::Session session(testing_support::Headless(*keys, config), std::make_unique<platform::StringConsoleSink>());
  FrameLog log(run.events);
  if (frames) session.frames().add_output(log);
  LoggingWatcher watcher({"", c.snapshot_at_ns}, run.events);
  session.set_watcher(&watcher);
  run.exit_code = session.run(c.program).exit_status;
  const Machine& machine = session.machine();
  run.end_ns = machine.now_ns();
  run.polls = machine.key_polls();
  run.retraces = machine.retraces();
  run.calls = machine.calls();
  return run;
}

void ExpectSameRun(const RunLog& polled, const RunLog& jumped) {
  EXPECT_EQ(jumped.exit_code, polled.exit_code);
  EXPECT_EQ(jumped.end_ns, polled.end_ns);
  EXPECT_EQ(jumped.polls, polled.polls);
  EXPECT_EQ(jumped.retraces, polled.retraces);
  ASSERT_EQ(jumped.events.size(), polled.events.size());
  for (std::size_t i = 0; i < polled.events.size(); ++i)
    ASSERT_EQ(jumped.events[i], polled.events[i]) << "event " << i;
}

void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

constexpr std::uint64_t kS = 1'000'000'000;

class KeyWaitJump : public ::testing::TestWithParam<JumpCase> {};

// With a recording (every retrace seen) and without one (the clock jumps past retraces).
TEST_P(KeyWaitJump, JumpedRunEqualsPolledRun) {
  for (bool frames : {true, false}) {
    SCOPED_TRACE(frames ? "every retrace to a recording" : "no retraces wanted");
    const RunLog polled = RunOnce(GetParam(), false, frames);
    const RunLog jumped = RunOnce(GetParam(), true, frames);
    ExpectSameRun(polled, jumped);
    // The run really waited, and the jump took polls in bulk rather than one by one.
    EXPECT_GT(polled.polls, 10'000u);
    if (frames) {
      EXPECT_GT(polled.events.size(), 10u);
    }
  }
}

// The program's loop is what polling costs; the jumped run must cost almost nothing of it.
constexpr std::uint64_t kFar = 1'000'000'000 * kS + 1234;  // 31 years, off the grid of polls

TEST(KeyWaitJumpCost, AFarTimedKeyIsReachedInFewPolls) {
  struct FarKey final : platform::Host {
    std::uint64_t on_time(Machine& m) override {
      if (m.now_ns() >= kFar && !pressed) {
        pressed = true;
        m.press_key({' ', 0x39});
      }
      return pressed ? platform::kNever : kFar;
    }
    bool wants_retraces() const override { return false; }
    bool pressed = false;
  } host;
  Machine machine;
  machine.attach_host(&host);
  // Bounded, so that a wait that no longer jumps fails here instead of polling for years.
  int calls = 0;
  while (!machine.key_waiting() && calls < 1000) ++calls;
  EXPECT_LT(calls, 40);
  // The first poll at or after the key, on the grid of 10 us polls from 0.
  EXPECT_EQ(machine.now_ns(), kFar - 1234 + 10'000);
  EXPECT_EQ(machine.key_polls(), (kFar - 1234) / 10'000 + 1);
  EXPECT_EQ(machine.retraces(), platform::RetracesBy(machine.now_ns()));
  machine.attach_host(nullptr);
}

TEST(RetracesBy, InvertsRetraceTime) {
  for (std::uint64_t k : {0ull, 1ull, 2ull, 70085ull, 70086ull, 70087ull, 123456789ull, 70'086'000'001ull}) {
    const std::uint64_t t = platform::RetraceTimeNs(k);
    EXPECT_EQ(platform::RetracesBy(t), k) << k;
    if (k > 0) {
      EXPECT_EQ(platform::RetracesBy(t - 1), k - 1) << k;
    }
  }
}

void Demo() { demo::Main(); }
void Palview() { palview::Main(); }

// Waits for a key three times in two ways, with the mouse pointer shown in mode 13h: first
// reading the mouse (interrupt 33h AX=0003h) and setting a DAC entry from it (interrupt 10h
// AX=1010h) between its keyboard polls, which is a key wait but not one to jump over; then
// polling alone, which is jumped. The script moves the pointer during both, and the driver
// redraws it at once whether the program calls it or not.
void FollowTheMouseBetweenPolls() {
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  regs.ax = 0x0000;
  platform::Intr(0x33, regs);
  regs.ax = 0x0001;
  platform::Intr(0x33, regs);
  for (int round = 0; round < 3; ++round) {
    while (!platform::KeyWaiting()) {
      platform::Registers mouse;
      mouse.ax = 0x0003;
      platform::Intr(0x33, mouse);
      platform::Registers dac;
      dac.ax = 0x1010;
      dac.bx = 0x0F;
      dac.dx = static_cast<platform::Word>((mouse.cx & 0x3F) << 8);
      dac.cx = static_cast<platform::Word>(mouse.dx & 0x3F);
      platform::Intr(0x10, dac);
    }
    platform::NextKey();
    while (!platform::KeyWaiting()) {
    }
    platform::NextKey();
  }
}

// A handler of 1Ch drawing a pixel and reading the timer at every tick, under a program
// that waits for keys: each tick is an event that the jump stops at.
platform::Word ticks_drawn = 0;
void DrawEachTick() {
  platform::VideoMemory()[ticks_drawn++ % 320] = platform::InPort(0x40);
  platform::ChargeVideoWrites(1);
}
void WaitWithAHandler() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  ticks_drawn = 0;
  const platform::InterruptHandler previous = platform::GetVector(0x1C);
  platform::SetVector(0x1C, DrawEachTick);
  for (int key = 0; key < 3; ++key) {
    while (!platform::KeyWaiting()) {
    }
    platform::NextKey();
  }
  platform::SetVector(0x1C, previous);
  platform::EndProgram(0);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, KeyWaitJump,
    ::testing::Values(
        JumpCase{"DemoAuto", Demo, "", "auto", {}, platform::kSpeedMax},
        JumpCase{"DemoBiosAuto", Demo, "/b", "auto", {}, platform::kSpeedMax},
        JumpCase{"Demo386Auto", Demo, "", "auto", {}, platform::kSpeed386},
        JumpCase{"DemoTimedKeys", Demo, "", "Space@16.5s,Enter@23s,a@24.123456s,Space@40s,Space*2,Esc@70s",
                 {3 * kS + 1, 25 * kS}, platform::kSpeedMax},
        JumpCase{"DemoBiosTimedKeys", Demo, "/b", "Space@30s,Space@60.25s,auto", {}, platform::kSpeed386},
        JumpCase{"PalviewAuto", Palview, "", "auto", {}, platform::kSpeedMax},
        JumpCase{"PalviewTimedKeys", Palview, "", "Space@1.5s,Space@1.5s,Down@2s,Space@7.77s,Esc@90s",
                 {kS / 2}, platform::kSpeed286},
        JumpCase{"MouseAndVideoBiosBetweenPolls", FollowTheMouseBetweenPolls, "",
                 "move@500ms:10,10 click@1500ms:300,190 move@3250ms:100,100 move@4500ms:5,195 auto",
                 {kS + kS / 4, 3 * kS + kS / 2}, platform::kSpeed386},
        JumpCase{"MouseAndVideoBiosBetweenPollsMax", FollowTheMouseBetweenPolls, "",
                 "move@500ms:10,10 click@1500ms:300,190 move@3250ms:100,100 move@4500ms:5,195 auto", {},
                 platform::kSpeedMax},
        JumpCase{"HandlerAtEachTick", WaitWithAHandler, "", "Space@2.5s,auto", {kS}, platform::kSpeed386},
        JumpCase{"HandlerAtEachTickMax", WaitWithAHandler, "", "auto", {}, platform::kSpeedMax},
        JumpCase{"TuneAuto", tune::Main, "", "auto", {}, platform::kSpeed386}),
    [](const ::testing::TestParamInfo<JumpCase>& param) { return std::string(param.param.name); });


// Loops that wait for the retrace, the tick or the mouse by asking again and again, with
// nothing between, are taken in one step as a key wait is. Each program below writes what
// it learns (the timer's count when each wait ends) into video memory, so the frames of
// the two runs show it.

// The timer's count, latched, as a pixel pair at `at`.
void NoteTheTimer(std::size_t at) {
  platform::OutPort(0x43, 0x00);
  platform::VideoMemory()[at % 64000] = platform::InPort(0x40);
  platform::VideoMemory()[(at + 1) % 64000] = platform::InPort(0x40);
  platform::ChargeVideoWrites(2);
}

void StartMode13() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
}

// The retrace's edges, the end of the top blanking (bit 0, which also changes along every
// displayed line) and the retrace again, frame after frame.
void WaitForEachEdgeOfTheFrame() {
  StartMode13();
  for (std::size_t frame = 0; frame < 40; ++frame) {
    while (platform::InPort(0x3DA) & 0x08) {
    }
    NoteTheTimer(8 * frame);
    while (platform::InPort(0x3DA) & 0x01) {
    }
    NoteTheTimer(8 * frame + 2);
    while (!(platform::InPort(0x3DA) & 0x08)) {
    }
    NoteTheTimer(8 * frame + 4);
  }
  platform::EndProgram(0);
}

// The same under a handler of 1Ch that only counts: each tick is an event inside the
// waits, and the count shows where the program's frames fell between them.
platform::Byte ticks_counted = 0;
void CountTheTick() { ++ticks_counted; }
void WaitForEachEdgeWithAHandler() {
  StartMode13();
  ticks_counted = 0;
  const platform::InterruptHandler previous = platform::GetVector(0x1C);
  platform::SetVector(0x1C, CountTheTick);
  for (std::size_t frame = 0; frame < 40; ++frame) {
    while (platform::InPort(0x3DA) & 0x08) {
    }
    while (!(platform::InPort(0x3DA) & 0x08)) {
    }
    platform::VideoMemory()[frame] = ticks_counted;
    NoteTheTimer(100 + 2 * frame);
  }
  platform::SetVector(0x1C, previous);
  platform::EndProgram(0);
}

// A wait for the retrace that draws a random number at every read: its reads are no bare
// wait, and the numbers drawn are the polled run's.
void DrawNumbersWhileWaiting() {
  StartMode13();
  for (std::size_t frame = 0; frame < 20; ++frame) {
    platform::Word drawn = 0;
    while (!(platform::InPort(0x3DA) & 0x08)) drawn = platform::RandomBelow(256);
    platform::VideoMemory()[frame] = static_cast<platform::Byte>(drawn);
    platform::ChargeVideoWrites(1);
    while (platform::InPort(0x3DA) & 0x08) {
    }
  }
  platform::EndProgram(0);
}

// The tick through interrupt 1Ah and through the BIOS's count at 0040:006C, then a click.
void WaitForTicksAndAClick() {
  StartMode13();
  platform::Registers regs;
  for (std::size_t tick = 0; tick < 20; ++tick) {
    regs.ax = 0x0000;
    platform::Intr(0x1A, regs);
    const platform::Word start = regs.dx;
    do {
      regs.ax = 0x0000;
      platform::Intr(0x1A, regs);
    } while (regs.dx == start);
    NoteTheTimer(4 * tick);
    const platform::Byte low = platform::PeekByte(0x0040, 0x006C);
    while (platform::PeekByte(0x0040, 0x006C) == low) {
    }
    NoteTheTimer(4 * tick + 2);
  }
  regs.ax = 0x0000;
  platform::Intr(0x33, regs);
  do {
    regs.ax = 0x0003;
    platform::Intr(0x33, regs);
  } while (!(regs.bx & 1));
  NoteTheTimer(1000);
  platform::VideoMemory()[2000] = static_cast<platform::Byte>(regs.cx);
  platform::ChargeVideoWrites(1);
  platform::EndProgram(0);
}

TEST(RepeatedCallJumpCost, AWaitThatDrawsNumbersBetweenItsReadsIsNotJumped) {
  const JumpCase drawing{"DrawNumbersWhileWaiting", DrawNumbersWhileWaiting, "", "", {}, platform::kSpeed386};
  const RunLog polled = RunOnce(drawing, false, true);
  const RunLog jumped = RunOnce(drawing, true, true);
  ExpectSameRun(polled, jumped);
  EXPECT_EQ(jumped.calls, polled.calls);
}

class RepeatedCallJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(RepeatedCallJump, JumpedRunEqualsPolledRun) {
  for (bool frames : {true, false}) {
    SCOPED_TRACE(frames ? "every retrace to a recording" : "no retraces wanted");
    const RunLog polled = RunOnce(GetParam(), false, frames);
    const RunLog jumped = RunOnce(GetParam(), true, frames);
    ExpectSameRun(polled, jumped);
    EXPECT_EQ(polled.exit_code, 0);
    // The waits were taken in bulk: a tenth of the calls or fewer.
    EXPECT_LT(jumped.calls * 10, polled.calls) << jumped.calls << " calls against " << polled.calls;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RepeatedCallJump,
    ::testing::Values(JumpCase{"FrameEdgesMax", WaitForEachEdgeOfTheFrame, "", "", {}, platform::kSpeedMax},
                      JumpCase{"FrameEdges286", WaitForEachEdgeOfTheFrame, "", "", {}, platform::kSpeed286},
                      JumpCase{"FrameEdges386", WaitForEachEdgeOfTheFrame, "", "", {}, platform::kSpeed386},
                      JumpCase{"FrameEdges486", WaitForEachEdgeOfTheFrame, "", "", {}, platform::kSpeed486},
                      JumpCase{"FrameEdgesWithAHandler", WaitForEachEdgeWithAHandler, "", "", {}, platform::kSpeed386},
                      JumpCase{"TicksAndClick386", WaitForTicksAndAClick, "", "click@3s:100,50", {}, platform::kSpeed386},
                      JumpCase{"TicksAndClickMax", WaitForTicksAndAClick, "", "click@3.5s:7,9", {}, platform::kSpeedMax},
                      JumpCase{"Plasma", plasma::Main, "", "Esc@2s", {kS / 2}, platform::kSpeed386},
                      JumpCase{"PlasmaMax", plasma::Main, "", "auto", {}, platform::kSpeedMax},
                      JumpCase{"Sprite", sprite::Main, "", "Right*5 Down*3 Esc", {kS}, platform::kSpeed386},
                      JumpCase{"Sprite286", sprite::Main, "", "Right@0.5s/1s Down+0.5s Esc+1s", {}, platform::kSpeed286},
                      JumpCase{"Catcher", catcher::Main, "",
                               "Space Left+1.5s/0.15s Right+2.05s/0.44s Left+0.71s/0.41s Right+1.28s/0.3s", {3 * kS},
                               platform::kSpeed386},
                      JumpCase{"Paint", paint::Main, "", "press@1s:50,50 move@1.5s:200,120 release@2s:200,120 Esc@3s",
                               {kS + kS / 4}, platform::kSpeed386}),
    [](const ::testing::TestParamInfo<JumpCase>& param) { return std::string(param.param.name); });

}  // namespace
