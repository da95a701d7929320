// Key scripts for programs that never wait for a key: the real-time probe (a loop that
// draws at every retrace and reads the keyboard) run headless through the session under
// scripts of relative times, untimed keys after the key gap, held keys and held modifiers,
// and the ends of such a run: --until, and a minute after the script has nothing more.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/run/session.h"
#include "platform/runtime.h"
#include "platform/video/frame_bus.h"
#include "realtime_probe.h"
#include "test_session.h"

namespace {

using platform::kDefaultKeyGapNs;

// A retrace's time, rounded up: the probe sees a change at its next retrace.
constexpr std::uint64_t kRetraceUs = 14'269;
constexpr std::uint64_t kMs = 1000;  // in microseconds, as the probe writes its times

struct Seen {
  std::string what;
  unsigned value = 0;
  std::uint64_t us = 0;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << seen.what << ' ' << std::hex << seen.value << std::dec << " at " << seen.us << " us";
}

struct ProbeRun {
  int exit_status = -1;
  std::vector<std::string> messages;
  std::vector<Seen> seen;
  std::uint64_t end_ns = 0;
  int key_waits = 0;
};

ProbeRun RunProbe(const char* keys, std::uint64_t key_gap_ns = kDefaultKeyGapNs,
                  std::optional<std::uint64_t> until_ns = {}, void (*program)() = realtime_probe::Main) {
  std::string error;
  const auto script = platform::ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  platform::MachineConfig config;
  config.pace = platform::kSpeedMax;
  platform::SessionSettings settings = testing_support::Headless(script.value_or(platform::KeyScript{}), config);
  settings.key_gap_ns = key_gap_ns;
  settings.until_ns = until_ns;
  auto* console = new platform::StringConsoleSink;
  platform::Session session(settings, std::unique_ptr<platform::ConsoleSink>(console));
  const platform::SessionOutcome outcome = session.run(program);
  ProbeRun run;
  run.exit_status = outcome.exit_status;
  run.messages = outcome.messages;
  run.end_ns = session.machine().now_ns();
  run.key_waits = session.machine().key_waits();
  std::istringstream lines(console->text());
  Seen seen;
  while (lines >> seen.us >> seen.what >> std::hex >> seen.value >> std::dec) run.seen.push_back(seen);
  return run;
}

// What the probe must see of a kind: the value, and the machine time from which it may be
// seen, up to a retrace later.
struct Expect {
  const char* what;
  unsigned value;
  std::uint64_t from_us;
};

// The words of a held key: at its press, 500 ms later, then every 91.74 ms until its end.
std::vector<Expect> HeldWords(unsigned word, std::uint64_t down_us, std::uint64_t up_us) {
  std::vector<Expect> words{{"key", word, down_us}};
  for (std::uint64_t at = down_us + 500 * kMs; at < up_us; at += 91'740) words.push_back({"key", word, at});
  return words;
}

std::vector<Expect> Join(std::vector<std::vector<Expect>> parts) {
  std::vector<Expect> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct ScriptCase {
  const char* name;
  const char* keys;
  std::uint64_t key_gap_ns;
  std::vector<std::string> kinds;  // the kinds of line compared; empty for every kind
  std::vector<Expect> expected;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class RealTimeScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(RealTimeScript, TheProgramSeesEveryKeyAtItsTime) {
  const ScriptCase& c = GetParam();
  const ProbeRun run = RunProbe(c.keys, c.key_gap_ns);
  EXPECT_EQ(run.exit_status, 0) << ::testing::PrintToString(run.messages);
  EXPECT_EQ(run.key_waits, 0) << "the probe never waits: every key came at a time or after the gap";
  std::vector<Seen> seen;
  for (const Seen& s : run.seen)
    if (c.kinds.empty() || std::find(c.kinds.begin(), c.kinds.end(), s.what) != c.kinds.end()) seen.push_back(s);
  ASSERT_EQ(seen.size(), c.expected.size()) << ::testing::PrintToString(seen);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Expect& want = c.expected[i];
    EXPECT_EQ(seen[i].what, want.what) << "line " << i << ": " << seen[i];
    EXPECT_EQ(seen[i].value, want.value) << "line " << i << ": " << seen[i];
    EXPECT_GE(seen[i].us, want.from_us) << "line " << i << ": " << seen[i];
    EXPECT_LE(seen[i].us, want.from_us + kRetraceUs) << "line " << i << ": " << seen[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RealTimeScript,
    ::testing::Values(
        // Typed keys: the word, and port 60h showing the break code.
        ScriptCase{"RelativeTimes",
                   "Right+0.5s Left+0.5s Esc+1s",
                   kDefaultKeyGapNs,
                   {},
                   {{"port", 0xCD, 500 * kMs},
                    {"key", 0x4D00, 500 * kMs},
                    {"port", 0xCB, 1000 * kMs},
                    {"key", 0x4B00, 1000 * kMs},
                    {"port", 0x81, 2000 * kMs},
                    {"key", 0x011B, 2000 * kMs}}},
        ScriptCase{"UntimedKeysAfterTheKeyGap",
                   "Space, Right, Esc",
                   kDefaultKeyGapNs,
                   {},
                   {{"port", 0xB9, 250 * kMs},
                    {"key", 0x3920, 250 * kMs},
                    {"port", 0xCD, 500 * kMs},
                    {"key", 0x4D00, 500 * kMs},
                    {"port", 0x81, 750 * kMs},
                    {"key", 0x011B, 750 * kMs}}},
        ScriptCase{"AKeyGapOfItsOwn",
                   "Space*2 Esc",
                   100'000'000,
                   {"key"},
                   {{"key", 0x3920, 100 * kMs}, {"key", 0x3920, 200 * kMs}, {"key", 0x011B, 300 * kMs}}},
        // An untimed key's time is when it was pressed: the next key counts from there.
        ScriptCase{"RelativeToAnUntimedKey",
                   "Space Right+1s Esc+0.5s",
                   kDefaultKeyGapNs,
                   {"key"},
                   {{"key", 0x3920, 250 * kMs}, {"key", 0x4D00, 1250 * kMs}, {"key", 0x011B, 1750 * kMs}}},
        // Make code, word, repeats of both (port 60h keeps the make code), break code.
        ScriptCase{"AHeldKeyRepeatsUntilItsBreakCode",
                   "a@1s/1.5s Esc@3s",
                   kDefaultKeyGapNs,
                   {},
                   Join({{{"port", 0x1E, 1000 * kMs}, {"down", 0x1E, 1000 * kMs}},
                         HeldWords(0x1E61, 1000 * kMs, 2500 * kMs),
                         {{"port", 0x9E, 2500 * kMs},
                          {"up", 0x1E, 2500 * kMs},
                          {"port", 0x81, 3000 * kMs},
                          {"key", 0x011B, 3000 * kMs}}})},
        // As on the PC's keyboard, only the last key to go down repeats.
        ScriptCase{"AKeyPressedDuringAHoldStopsItsRepeat",
                   "a@1s/2s b@1.7s Esc@4s",
                   kDefaultKeyGapNs,
                   {},
                   Join({{{"port", 0x1E, 1000 * kMs}, {"down", 0x1E, 1000 * kMs}},
                         HeldWords(0x1E61, 1000 * kMs, 1700 * kMs),
                         {{"port", 0xB0, 1700 * kMs},
                          {"key", 0x3062, 1700 * kMs},
                          {"port", 0x9E, 3000 * kMs},
                          {"up", 0x1E, 3000 * kMs},
                          {"port", 0x81, 4000 * kMs},
                          {"key", 0x011B, 4000 * kMs}}})},
        // Shift held around a key: its flag while it is down, and the key's shifted word.
        ScriptCase{"ShiftHeldAroundAKey",
                   "Shift@1s/2s a@1.5s Esc@4s",
                   kDefaultKeyGapNs,
                   {},
                   {{"port", 0x2A, 1000 * kMs},
                    {"down", 0x2A, 1000 * kMs},
                    {"flags", 0x02, 1000 * kMs},
                    {"port", 0x9E, 1500 * kMs},
                    {"key", 0x1E41, 1500 * kMs},
                    {"port", 0xAA, 3000 * kMs},
                    {"up", 0x2A, 3000 * kMs},
                    {"flags", 0x00, 3000 * kMs},
                    {"port", 0x81, 4000 * kMs},
                    {"key", 0x011B, 4000 * kMs}}},
        ScriptCase{"TheOtherModifiersGiveTheWordsOfTheKeyTable",
                   "RShift@1s/1s a@1.2s Ctrl@2.5s/1s Right@2.7s Alt@4s/1s x@4.2s Esc@6s",
                   kDefaultKeyGapNs,
                   {"key", "flags"},
                   {{"flags", 0x01, 1000 * kMs},
                    {"key", 0x1E41, 1200 * kMs},
                    {"flags", 0x00, 2000 * kMs},
                    {"flags", 0x04, 2500 * kMs},
                    {"key", 0x7400, 2700 * kMs},
                    {"flags", 0x00, 3500 * kMs},
                    {"flags", 0x08, 4000 * kMs},
                    {"key", 0x2D00, 4200 * kMs},
                    {"flags", 0x00, 5000 * kMs},
                    {"key", 0x011B, 6000 * kMs}}}),
    [](const ::testing::TestParamInfo<ScriptCase>& param) { return std::string(param.param.name); });

// A key held 1.5 s is held 1.5 s as KeyHeld sees it, within a retrace.
TEST(RealTimeScript, AKeyHeldForASecondAndAHalfIsSeenHeldThatLong) {
  const ProbeRun run = RunProbe("Right+1s/1.5s Esc+2s");
  std::optional<std::uint64_t> down, up;
  for (const Seen& s : run.seen) {
    if (s.what == "down" && s.value == 0x4D) down = s.us;
    if (s.what == "up" && s.value == 0x4D) up = s.us;
  }
  ASSERT_TRUE(down && up) << ::testing::PrintToString(run.seen);
  EXPECT_NEAR(static_cast<double>(*up - *down), 1'500'000.0, static_cast<double>(kRetraceUs));
}

// A gap shorter than a slice ends inside one: the key still waits for a read in it, so a
// program that only draws never gets it, and one that reads gets it at the slice's end.
TEST(RealTimeScript, AGapEndingInsideASliceWantsAReadInIt) {
  platform::MachineConfig config;
  config.pace = platform::kSpeedMax;
  std::string error;
  platform::SessionSettings settings = testing_support::Headless(*platform::ParseKeyScript("a", error), config);
  settings.key_gap_ns = 20'000'000;
  testing_support::TestSession pc(settings);
  pc->advance_ns(30'000'000);  // drawing: no read of the keyboard
  EXPECT_EQ(pc->keys_buffered(), 0u) << "pressed without a read";
  EXPECT_FALSE(platform::KeyWaiting());
  pc->advance_ns(19'000'000);
  EXPECT_EQ(pc->keys_buffered(), 0u);
  pc->advance_ns(1'000'000);  // the slice's end, 50 ms from the start
  EXPECT_EQ(pc->keys_buffered(), 1u);
}

// The ends of a run whose program never waits for a key: at --until's time, or a minute of
// machine time after the script has nothing more to give it.
TEST(RealTimeScript, ARunThatNeverWaitsEndsAtUntilOrAMinuteAfterItsScript) {
  constexpr std::uint64_t kS = 1'000'000'000;
  struct Case {
    const char* what;
    const char* keys;
    std::uint64_t key_gap_ns;
    std::optional<std::uint64_t> until_ns;
    int exit_status;
    std::uint64_t end_ns;  // the machine's time at the end, to a millisecond
    const char* says;
  };
  const Case cases[] = {
      {"--until without a script", "", kDefaultKeyGapNs, 2 * kS, platform::kExitUntil, 2 * kS,
       "stopped at 2 s of machine time (--until)"},
      {"--until before the script's end", "Right@1s Esc@5s", kDefaultKeyGapNs, 2500'000'000, platform::kExitUntil,
       2500'000'000, "stopped at 2.5 s of machine time (--until)"},
      {"a used-up script", "Right@0.5s", kDefaultKeyGapNs, {}, platform::kExitScriptEnded, 60'500'000'000,
       "the key script has had no more since its last event, at 0.5 s, and the program went on for 60 s"},
      {"a held key's end is the script's last event", "Right@1s/2s", kDefaultKeyGapNs, {},
       platform::kExitScriptEnded, 63 * kS, "since its last event, at 3 s"},
      {"an untimed key never taken", "Space", 100 * kS, {}, platform::kExitScriptEnded, 60 * kS,
       "the program has not taken the key script's next untimed key in 60 s of machine time since the start"},
      {"auto keys, never a wait", "auto", kDefaultKeyGapNs, {}, platform::kExitScriptEnded, 60 * kS,
       "the program has not waited for a key in 60 s of machine time since the start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProbeRun run = RunProbe(c.keys, c.key_gap_ns, c.until_ns);
    EXPECT_EQ(run.exit_status, c.exit_status);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_NE(run.messages[0].find(c.says), std::string::npos) << run.messages[0];
    EXPECT_GE(run.end_ns, c.end_ns);
    EXPECT_LT(run.end_ns, c.end_ns + 1'000'000);
  }
}

// The outputs end at --until's time even when the program's last step (here a pause) goes
// past it, and no retrace after it is shown.
TEST(RealTimeScript, UntilEndsTheFramesAtItsTimeInsideALongPause) {
  struct EndLog final : platform::FrameOutput {
    void show(const platform::ScreenPicture&, std::uint64_t time_ns) override { last_shown_ns = time_ns; }
    void end(const platform::ScreenPicture&, std::uint64_t time_ns, bool) override { end_ns = time_ns; }
    std::uint64_t last_shown_ns = 0;
    std::uint64_t end_ns = 0;
  } log;
  platform::SessionSettings settings;
  settings.until_ns = 1'000'000'000;
  platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
  session.frames().add_output(log);
  const auto outcome = session.run([] {
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::Intr(0x10, regs);
    platform::WaitMs(3000);
    platform::EndProgram(0);
  });
  EXPECT_EQ(outcome.exit_status, platform::kExitUntil);
  EXPECT_EQ(log.end_ns, 1'000'000'000u);
  EXPECT_LE(log.last_shown_ns, 1'000'000'000u);
  EXPECT_GE(session.machine().now_ns(), 3'000'000'000u);  // the pause was charged whole
}

}  // namespace
