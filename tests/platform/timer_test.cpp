// The timer chip on its own: what a real 8254 shows at known pulses after known accesses,
// in each mode, through the latch, the read-back command and the gate.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/timer.h"

namespace {

using platform::Byte;
using platform::IntervalTimer;

// One access at a pulse: an OUT to port 40h + `port`, an IN expected to read `value`, the
// gate of channel 2 set to `value`, or the output of channel `port` expected to be `value`.
struct Step {
  enum Kind { Out, In, Gate, Output };
  std::uint64_t clock;
  Kind kind;
  Byte port;
  Byte value;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Reads channel `channel`'s count through the latch command at `clock`: low, then high.
void Latched(std::vector<Step>& steps, std::uint64_t clock, Byte channel, std::uint16_t count) {
  steps.push_back({clock, Step::Out, 3, static_cast<Byte>(channel << 6)});
  steps.push_back({clock, Step::In, channel, static_cast<Byte>(count & 0xFF)});
  steps.push_back({clock, Step::In, channel, static_cast<Byte>(count >> 8)});
}

std::vector<Step> Steps(std::vector<Step> head, std::vector<std::pair<std::uint64_t, std::uint16_t>> latched,
                        Byte channel, std::vector<std::pair<std::uint64_t, bool>> outputs = {}) {
  std::vector<Step> steps = std::move(head);
  for (auto [clock, count] : latched) Latched(steps, clock, channel, count);
  for (auto [clock, high] : outputs) steps.push_back({clock, Step::Output, channel, high});
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.clock < b.clock; });
  return steps;
}

void Play(const Case& c) {
  IntervalTimer timer;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    switch (s.kind) {
      case Step::Out:
        timer.write(s.port, s.value, s.clock);
        break;
      case Step::In:
        EXPECT_EQ(timer.read(s.port, s.clock), s.value) << c.name << ", step " << i << " at pulse " << s.clock;
        break;
      case Step::Gate:
        timer.channel(2).set_gate(s.value != 0, s.clock);
        break;
      case Step::Output:
        EXPECT_EQ(timer.channel(s.port).output(s.clock), s.value != 0)
            << c.name << ", step " << i << " at pulse " << s.clock;
        break;
    }
  }
}

TEST(IntervalTimer, CountsAndOutputsAsTheChipShowsThem) {
  using S = Step;
  const std::vector<Case> cases = {
      // Mode 3 counts down by 2 in each half; the count just reloaded reads 0000 for 65536.
      {"the BIOS's channel 0",
       Steps({}, {{0, 0x0000}, {1, 0xFFFE}, {100, 0xFF38}, {32767, 0x0002}, {32768, 0x0000}, {65535, 0x0002},
                  {65536, 0x0000}, {65537, 0xFFFE}},
             0, {{0, true}, {32767, true}, {32768, false}, {65535, false}, {65536, true}})},
      // An odd count: N - 1 down to 0 high, one pulse longer than the low half's N - 1 to 2.
      {"mode 3 with an odd count",
       Steps({{20, S::Out, 3, 0xB6}, {20, S::Out, 2, 5}, {20, S::Out, 2, 0}, {20, S::Gate, 2, 1}},
             {{21, 4}, {22, 2}, {23, 0}, {24, 4}, {25, 2}, {26, 4}}, 2,
             {{21, true}, {23, true}, {24, false}, {25, false}, {26, true}})},
      // Loaded at the pulse after the write; low for the one pulse before each reload.
      {"mode 2",
       Steps({{10, S::Out, 3, 0x34}, {10, S::Out, 0, 4}, {10, S::Out, 0, 0}}, {{11, 4}, {12, 3}, {14, 1}, {15, 4}},
             0, {{10, true}, {13, true}, {14, false}, {15, true}})},
      {"mode 2 in BCD",
       Steps({{0, S::Out, 3, 0x35}, {0, S::Out, 0, 0x00}, {0, S::Out, 0, 0x01}},
             {{1, 0x0100}, {2, 0x0099}, {100, 0x0001}, {101, 0x0100}}, 0, {{100, false}, {101, true}})},
      // The output is low from the control word until the terminal count; the count wraps on.
      {"mode 0",
       Steps({{100, S::Out, 3, 0x30}, {100, S::Out, 0, 3}, {100, S::Out, 0, 0}},
             {{101, 3}, {103, 1}, {104, 0}, {105, 0xFFFF}}, 0,
             {{100, false}, {103, false}, {104, true}, {200, true}})},
      {"mode 4 strobes for one pulse",
       Steps({{100, S::Out, 3, 0x38}, {100, S::Out, 0, 3}, {100, S::Out, 0, 0}}, {{101, 3}, {104, 0}}, 0,
             {{103, true}, {104, false}, {105, true}})},
      // Triggered by the gate's rise, low until the terminal count.
      {"mode 1 on channel 2's gate",
       Steps({{10, S::Out, 3, 0xB2}, {10, S::Out, 2, 3}, {10, S::Out, 2, 0}, {20, S::Gate, 2, 1}},
             {{21, 3}, {23, 1}, {24, 0}}, 2, {{15, true}, {21, false}, {23, false}, {24, true}})},
      // The gate stops mode 3 with its output high and starts it again from the count.
      {"the gate in mode 3",
       Steps({{0, S::Out, 3, 0xB6}, {0, S::Out, 2, 4}, {0, S::Out, 2, 0}, {10, S::Gate, 2, 1}, {13, S::Gate, 2, 0},
              {20, S::Gate, 2, 1}},
             {{11, 4}, {12, 2}, {13, 4}, {16, 4}, {21, 4}, {23, 4}}, 2,
             {{5, true}, {12, true}, {13, true}, {16, true}, {23, false}})},
      // A count written while mode 3 runs takes over where the half period ends.
      {"a new count in mode 3",
       Steps({{1000, S::Out, 0, 0x00}, {1000, S::Out, 0, 0x10}},
             {{32767, 0x0002}, {32768, 0x1000}, {34815, 0x0002}, {34816, 0x1000}}, 0,
             {{32767, true}, {32768, false}, {34815, false}, {34816, true}})},
  };
  for (const Case& c : cases) Play(c);
}

TEST(IntervalTimer, LatchesAndReadBack) {
  using S = Step;
  const std::vector<Case> cases = {
      // A latch holds until read; a second latch before that changes nothing.
      {"the latch holds",
       {{5, S::Out, 3, 0x00}, {1000, S::Out, 3, 0x00}, {1000, S::In, 0, 0xF6}, {1000, S::In, 0, 0xFF},
        {1000, S::Out, 3, 0x00}, {2000, S::In, 0, 0x30}, {2000, S::In, 0, 0xF8}}},
      // Without a latch, low then high of the count at each read.
      {"reading live", {{2, S::In, 0, 0xFC}, {3, S::In, 0, 0xFF}, {4, S::In, 0, 0xF8}}},
      // Read-back: status (bit 7 output, bit 6 null count, then the control word) before the count.
      {"read-back",
       {{10, S::Out, 3, 0x34}, {10, S::Out, 0, 4}, {10, S::Out, 0, 0}, {10, S::Out, 3, 0xE2}, {10, S::In, 0, 0xF4},
        {12, S::Out, 3, 0xE2}, {12, S::In, 0, 0xB4}, {14, S::Out, 3, 0xC2}, {14, S::In, 0, 0x34},
        {14, S::In, 0, 0x01}, {14, S::In, 0, 0x00}}},
      // One command latches several channels; the control port reads FFh.
      {"read-back of two channels",
       {{36, S::Out, 3, 0xDA}, {36, S::In, 0, 0xB8}, {36, S::In, 0, 0xFF}, {36, S::In, 2, 0x33}, {36, S::In, 2, 0x05},
        {36, S::In, 3, 0xFF}}},
      // Low byte only, high byte only.
      {"one byte access",
       {{0, S::Out, 3, 0x14}, {0, S::Out, 0, 0x80}, {1, S::In, 0, 0x80}, {2, S::In, 0, 0x7F}, {2, S::Out, 3, 0x24},
        {2, S::Out, 0, 0x01}, {3, S::In, 0, 0x01}, {4, S::In, 0, 0x00}}},
  };
  for (const Case& c : cases) Play(c);
}

TEST(IntervalTimer, EdgesAndHighTimeFollowTheCount) {
  IntervalTimer timer;
  const platform::TimerChannel& ticks = timer.channel(0);
  EXPECT_EQ(ticks.next_rising_edge(0), 65536u);
  EXPECT_EQ(ticks.next_rising_edge(65536), 2u * 65536);
  EXPECT_EQ(ticks.rising_edges(0, 10 * 65536), 10u);
  EXPECT_EQ(ticks.rising_edges(65536, 10 * 65536 - 1), 8u);
  EXPECT_EQ(ticks.high_clocks(0, 65536), 32768u);
  EXPECT_EQ(ticks.high_clocks(32000, 33000), 768u);
  // A new count, taking over at the end of the half period: low first, for 2048 pulses.
  timer.write(0, 0x00, 1000);
  timer.write(0, 0x10, 1000);
  EXPECT_EQ(ticks.next_rising_edge(1000), 32768u + 2048);
  EXPECT_EQ(ticks.next_rising_edge(32768 + 2048), 32768u + 2048 + 4096);
  EXPECT_EQ(ticks.rising_edges(0, 32768 + 2048 + 4096), 2u);
  EXPECT_EQ(ticks.high_clocks(32768, 32768 + 2048 + 4096), 2048u);
  // A one-shot rises once.
  timer.write(3, 0x30, 5000);
  timer.write(0, 100, 5000);
  timer.write(0, 0, 5000);
  EXPECT_EQ(ticks.next_rising_edge(5000), 5101u);
  EXPECT_EQ(ticks.next_rising_edge(5101), platform::kNoTimerEdge);
  EXPECT_EQ(ticks.rising_edges(5000, 1'000'000), 1u);
}

TEST(TimerClock, PulsesAndMachineTimeInvertEachOther) {
  EXPECT_EQ(platform::TimerClocksBy(1'000'000'000), platform::kTimerClockHz);
  EXPECT_EQ(platform::TimerClockTimeNs(platform::kTimerClockHz), 1'000'000'000u);
  for (std::uint64_t k : {0ull, 1ull, 65536ull, 1193181ull, 1193183ull, 123456789012ull, 1'193'182'000'000'000ull}) {
    const std::uint64_t t = platform::TimerClockTimeNs(k);
    EXPECT_EQ(platform::TimerClocksBy(t), k) << k;
    if (k > 0) {
      EXPECT_EQ(platform::TimerClocksBy(t - 1), k - 1) << k;
    }
  }
}

}  // namespace
