// The PC's programmable interval timer, an 8254 at ports 40h-43h: three channels counting
// the pulses of a 1 193 182 Hz clock. Channel 0 raises IRQ 0 at the rising edges of its
// output, channel 1 paces the memory refresh, channel 2 drives the speaker. Nothing here
// steps: every count and output is computed from the clock's pulse number when asked, so
// a channel costs nothing between the program's accesses.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "platform/types.h"

namespace platform {

// The timer's input clock: the PC's 14.318 MHz crystal divided by 12.
inline constexpr std::uint64_t kTimerClockHz = 1'193'182;

// The timer's pulses are numbered from machine time 0. Pulse k comes at
// TimerClockTimeNs(k), and "clock k" is the time from pulse k to pulse k + 1.
// The clock that machine time `ns` falls in: the last pulse at or before it.
constexpr std::uint64_t TimerClocksBy(std::uint64_t ns) {
  return ns / 1'000'000'000u * kTimerClockHz + ns % 1'000'000'000u * kTimerClockHz / 1'000'000'000u;
}
// The machine time of pulse k: the first nanosecond at or after k / kTimerClockHz s.
constexpr std::uint64_t TimerClockTimeNs(std::uint64_t k) {
  return k / kTimerClockHz * 1'000'000'000u + (k % kTimerClockHz * 1'000'000'000u + kTimerClockHz - 1) / kTimerClockHz;
}

inline constexpr std::uint64_t kNoTimerEdge = std::numeric_limits<std::uint64_t>::max();

// One channel: its control word, the count register the program writes, the counting
// element that counts the pulses down, the output, the gate, and the latches the program
// reads through. Clocks are pulse numbers as above; every call passes the clock that the
// access falls in, never an earlier one than the call before.
class TimerChannel {
 public:
  // The part of a control word that is the channel's own (bits 5-0): access (bits 5-4,
  // not 00), mode (bits 3-1) and BCD counting (bit 0). All control logic is reset: the
  // output takes the mode's initial level and counting waits for a count.
  void program(Byte control, std::uint64_t clock);
  // The latch command (access 00) and the read-back command's two latches: the count or
  // the status is held for the next reads. A latch that has not been read yet stays.
  void latch_count(std::uint64_t clock);
  void latch_status(std::uint64_t clock);
  // A byte written to or read from the channel's port, as its access mode takes them.
  void write(Byte value, std::uint64_t clock);
  Byte read(std::uint64_t clock);
  void set_gate(bool high, std::uint64_t clock);
  // What the BIOS leaves at power-on: `control`, then `count` (0 for the largest), its
  // counting begun with pulse 0.
  void start(Byte control, Word count, bool gate);

  bool gate() const { return gate_; }
  Byte mode() const { return mode_; }
  // The output in `clock`.
  bool output(std::uint64_t clock) const;
  // The counting element in `clock`, as a read shows it (in BCD when counting in BCD).
  Word count(std::uint64_t clock) const;
  // The status byte of the read-back command: bit 7 the output, bit 6 null count (a count
  // written has not reached the counting element yet), bits 5-0 the control word.
  Byte status(std::uint64_t clock) const;
  // The first pulse after `after` at which the output rises; kNoTimerEdge when none comes
  // unless the program acts.
  std::uint64_t next_rising_edge(std::uint64_t after) const;
  // How many times the output rises at pulses in (after, until].
  std::uint64_t rising_edges(std::uint64_t after, std::uint64_t until) const;
  // How many of the clocks in [from, to) the output is high.
  std::uint64_t high_clocks(std::uint64_t from, std::uint64_t to) const;

 private:
  // What the counting element does from the pulse that loads it on.
  struct Run {
    std::uint32_t count = 0;   // N, 1 to the modulus (a 0 written is the modulus)
    std::uint64_t origin = 0;  // the pulse that loads it
    std::uint64_t counted = 0; // modes 0 and 4: pulses counted before a suspension
    bool start_low = false;    // mode 3: the run begins with its low half
  };

  std::uint32_t modulus() const { return bcd_ ? 10'000u : 65'536u; }
  const Run* run_at(std::uint64_t clock) const;
  bool run_output(const Run& run, std::uint64_t clock) const;
  std::uint32_t run_value(const Run& run, std::uint64_t clock) const;
  std::uint64_t run_edge_after(const Run& run, std::uint64_t after) const;
  std::uint64_t run_edges(const Run& run, std::uint64_t after, std::uint64_t until) const;
  std::uint64_t run_high_clocks(const Run& run, std::uint64_t from, std::uint64_t to) const;
  void settle(std::uint64_t clock);
  void hold(std::uint64_t clock);
  void begin_run(std::uint32_t count, std::uint64_t origin);
  void load(std::uint32_t count, std::uint64_t clock);

  Byte control_ = 0;  // bits 5-0 as programmed
  Byte access_ = 3;   // 1 low byte, 2 high byte, 3 low then high
  Byte mode_ = 0;     // 0-5
  bool bcd_ = false;
  bool gate_ = true;

  std::uint32_t reload_ = 0;  // the count register, 0 until a count is written
  bool running_ = false;      // the counting element follows run_ (else it holds)
  Run run_;
  bool switch_pending_ = false;  // modes 2 and 3: a new count takes over at pending_.origin
  Run pending_;
  Word held_count_ = 0;  // the counting element while it holds, and before run_.origin
  bool held_output_ = true;
  std::uint64_t transfer_at_ = 0;  // the pulse at which the last count written is loaded

  bool write_high_next_ = false;  // low then high: the low byte is in, the high comes next
  Byte low_written_ = 0;
  bool read_high_next_ = false;   // the read flip-flop of low then high
  bool count_latched_ = false;
  Word latched_count_ = 0;
  bool status_latched_ = false;
  Byte latched_status_ = 0;
};

// The three channels behind ports 40h-43h, as the BIOS leaves them: channel 0 in mode 3
// with the largest count (IRQ 0 at 18.2065 Hz), channel 1 in mode 2 with 18 (the refresh,
// every 15 us), channel 2 in mode 3 with 533h (the BIOS's beep, 896 Hz) and its gate low.
class IntervalTimer {
 public:
  static constexpr int kChannels = 3;
  IntervalTimer();

  // Port 40h + `port` (0-3): the channels' data ports and the control word at 43h. A
  // control word with 11b in bits 7-6 is the read-back command: bits 3-1 pick channels
  // 2, 1, 0, bit 5 clear latches their counts and bit 4 clear their status. 43h reads FFh.
  void write(Byte port, Byte value, std::uint64_t clock);
  Byte read(Byte port, std::uint64_t clock);

  TimerChannel& channel(int number) { return channels_[static_cast<std::size_t>(number)]; }
  const TimerChannel& channel(int number) const { return channels_[static_cast<std::size_t>(number)]; }

 private:
  std::array<TimerChannel, kChannels> channels_;
};

}  // namespace platform
