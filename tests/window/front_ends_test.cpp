// The same run through the headless and the window front ends: one table of programs and
// key scripts, each run by both, gives the same screen at every key wait, at the same
// machine times, and the same end. And a key typed in the window or on the page reaches
// port 60h the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/frame.h"
#include "palview/viewer.h"
#include "platform/front/window/window_front.h"
#include "platform/run/session.h"
#include "platform/runtime.h"
#include "realtime_probe.h"
#include "sprite/sprite.h"

namespace {

using platform::Byte;
using platform::Machine;

std::uint64_t Hash(const Byte* bytes, std::size_t size, std::uint64_t hash = 14695981039346656037ull) {
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// What a run shows at each key wait (its machine time and the monitor's picture), and when
// the script's keys reach the buffer (a program that never waits gets them by the key gap).
struct WaitSeen {
  std::uint64_t time_ns;
  std::uint64_t picture;
  friend bool operator==(const WaitSeen&, const WaitSeen&) = default;
};
std::ostream& operator<<(std::ostream& out, const WaitSeen& w) { return out << w.time_ns << ":" << w.picture; }

class WaitLog final : public platform::SessionWatcher {
 public:
  void on_key_wait(const Machine& machine) override {
    platform::ScanOut(machine, machine.retraces(), picture_);
    std::uint64_t hash = Hash(picture_.pixels.data(), picture_.pixels.size());
    hash = Hash(&picture_.palette[0].r, sizeof picture_.palette, hash);
    waits.push_back({machine.now_ns(), hash});
  }
  std::uint64_t on_time(const Machine& machine) override {
    if (machine.keys_buffered() > buffered_) keys_given.push_back(machine.now_ns());
    buffered_ = machine.keys_buffered();
    return platform::kNever;
  }
  std::vector<WaitSeen> waits;
  std::vector<std::uint64_t> keys_given;

 private:
  platform::ScreenPicture picture_;
  std::size_t buffered_ = 0;
};

struct FrontRun {
  std::vector<WaitSeen> waits;
  std::vector<std::uint64_t> keys_given;
  int exit_status = -1;
  std::uint64_t end_ns = 0;
};

struct FrontCase {
  const char* name;
  void (*program)();
  const char* command_line;
  const char* keys;
  std::optional<std::uint64_t> until_ns = {};
};

platform::SessionSettings Settings(const FrontCase& c) {
  platform::SessionSettings settings;
  settings.machine.pace = platform::kSpeed386;
  settings.machine.command_line = c.command_line;
  std::string error;
  const auto keys = platform::ParseKeyScript(c.keys, error);
  EXPECT_TRUE(keys) << error;
  settings.keys = *keys;
  settings.until_ns = c.until_ns;
  return settings;
}

FrontRun Headless(const FrontCase& c) {
  platform::Session session(Settings(c), std::make_unique<platform::StringConsoleSink>());
  WaitLog log;
  session.set_watcher(&log);
  FrontRun run;
  run.exit_status = session.run(c.program).exit_status;
  run.waits = log.waits;
  run.keys_given = log.keys_given;
  run.end_ns = session.machine().now_ns();
  return run;
}

// A display that fast-forwards from the start (a key wait still keeps real time, but the
// script answers each at once) and waits for the program's end.
class FastForwardDisplay final : public platform::WindowDisplay {
 public:
  void wake() override {}
  std::string run(platform::WindowControls& controls) override {
    controls.set_fast_forward(true);
    while (!controls.status().ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return {};
  }
};

FrontRun InAWindow(const FrontCase& c) {
  platform::WindowFront front(std::make_unique<FastForwardDisplay>());
  platform::SessionSettings settings = Settings(c);
  front.configure(settings);
  settings.machine.mouse_driver = false;  // as headless: the programs here look for none
  platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
  WaitLog log;
  session.set_watcher(&log);
  FrontRun run;
  run.exit_status = front.run(session, c.program).exit_status;
  run.waits = log.waits;
  run.keys_given = log.keys_given;
  run.end_ns = session.machine().now_ns();
  return run;
}

class FrontEnds : public testing::TestWithParam<FrontCase> {};

TEST_P(FrontEnds, TheSameRunInEveryFrontEnd) {
  const FrontRun headless = Headless(GetParam());
  const FrontRun window = InAWindow(GetParam());
  ASSERT_FALSE(headless.keys_given.empty());
  EXPECT_EQ(headless.exit_status, GetParam().until_ns ? platform::kExitUntil : platform::kExitSuccess);
  EXPECT_EQ(window.exit_status, headless.exit_status);
  EXPECT_EQ(window.waits, headless.waits);
  EXPECT_EQ(window.keys_given, headless.keys_given);
  EXPECT_EQ(window.end_ns, headless.end_ns);
}

INSTANTIATE_TEST_SUITE_P(Programs, FrontEnds,
                         testing::Values(FrontCase{"demo", demo::Main, "", "Space*9"},
                                         FrontCase{"demo_bios", demo::Main, "/b", "Enter@100ms Space*9"},
                                         FrontCase{"palview", palview::Main, "", "Space*5 Right Esc"},
                                         FrontCase{"sprite", sprite::Main, "", "Right*5 Down*3 Esc"},
                                         // Held keys, a held modifier, and an end at --until.
                                         FrontCase{"realtime", realtime_probe::Main, "",
                                                   "Right+0.5s a@1s/1s Shift@2s/1s b@2.5s Space Esc+1s"},
                                         FrontCase{"realtime_until", realtime_probe::Main, "", "a@1s/5s",
                                                   3'000'000'000}),
                         [](const testing::TestParamInfo<FrontCase>& param) { return std::string(param.param.name); });

// --- keys typed in the window or on the page

// Records port 60h at each change, until the break code of Esc.
std::vector<Byte> codes_seen;
void WatchPort60h() {
  codes_seen.clear();
  Byte last = platform::InPort(0x60);
  while (last != 0x81) {
    const Byte now = platform::InPort(0x60);
    if (now != last) codes_seen.push_back(now);
    last = now;
    platform::WaitMs(15);  // a retrace's time: each change is seen
  }
}

struct TypedKey {
  int window_usage;       // the window's key position
  const char* page_code;  // the page's KeyboardEvent.code of the same key
  int page_bits;          // the page's modifier bits with it held
  bool down;
};

// Shift held around A, then Esc, as the window's and the page's events give them; a
// repeat of A on the way (auto-repeat on).
const TypedKey kTyped[] = {
    {0xE1, "ShiftLeft", platform::page_modifier::kLeftShift, true},
    {platform::key_usage::kA, "KeyA", platform::page_modifier::kLeftShift, true},
    {platform::key_usage::kA, "KeyA", platform::page_modifier::kLeftShift, true},
    {platform::key_usage::kA, "KeyA", platform::page_modifier::kLeftShift, false},
    {0xE1, "ShiftLeft", 0, false},
    {platform::key_usage::kEscape, "Escape", 0, true},
    {platform::key_usage::kEscape, "Escape", 0, false},
};

TEST(TypedKeys, TheWindowAndThePageGiveTheSameCodesAtPort60hAndTheSameWords) {
  for (const bool page : {false, true}) {
    SCOPED_TRACE(page ? "the page" : "the window");
    platform::SessionSettings settings;
    settings.keyboard = true;
    platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
    platform::MachineScope scope(session.machine());
    session.attach();
    std::size_t step = 0;
    // The keys go in between the program's looks at port 60h, one at each retrace.
    struct Typist final : platform::SessionWatcher {
      std::function<void()> on_retrace_do;
      void on_retrace(const Machine&) override { on_retrace_do(); }
    } typist;
    typist.on_retrace_do = [&] {
      if (step >= std::size(kTyped)) return;
      const TypedKey& key = kTyped[step++];
      const bool repeat = step == 3;
      if (page)
        session.key_event(platform::KeyUsageOfCode(key.page_code), platform::ShiftStateOfPageBits(key.page_bits),
                          key.down, repeat);
      else
        session.key_event(key.window_usage, platform::ShiftStateOfPageBits(key.page_bits), key.down, repeat);
    };
    session.set_watcher(&typist);
    struct NoOutput final : platform::FrameOutput {
      void show(const platform::ScreenPicture&, std::uint64_t) override {}
    } screen;
    session.frames().add_output(screen);  // so that every retrace is seen
    WatchPort60h();
    session.detach();
    EXPECT_EQ(codes_seen, (std::vector<Byte>{0x2A, 0x1E, 0x9E, 0xAA, 0x01, 0x81}));
    // The words: 'A' twice (the repeat), then Esc.
    std::string words;
    while (session.machine().keys_buffered() > 0) words += static_cast<char>(platform::NextKey());
    EXPECT_EQ(words, "AA\x1b");
  }
}

}  // namespace
