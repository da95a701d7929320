#include "platform/pc/timer.h"

#include <algorithm>

namespace platform {

namespace {

// Mode 3 keeps its output high for the first half of each period: N / 2 pulses, and one
// more than the low half when N is odd.
constexpr std::uint64_t HighHalf(std::uint64_t count) { return (count + 1) / 2; }

// How many u in [0, z) have u mod n < h.
constexpr std::uint64_t PeriodicCount(std::uint64_t z, std::uint64_t n, std::uint64_t h) {
  return z / n * h + std::min(z % n, h);
}

// The first pulse x after `after`, and after `origin`, with (x - origin + offset) mod n == residue.
constexpr std::uint64_t NextWithResidue(std::uint64_t origin, std::uint64_t offset, std::uint64_t n,
                                        std::uint64_t residue, std::uint64_t after) {
  std::uint64_t first = origin + (residue + n - offset) % n;
  if (first <= origin) first += n;
  if (after < first) return first;
  return first + ((after - first) / n + 1) * n;
}

// How many pulses x in [origin, until] have (x - origin + offset) mod n == residue, past the origin.
constexpr std::uint64_t PulsesWithResidue(std::uint64_t origin, std::uint64_t offset, std::uint64_t n,
                                          std::uint64_t residue, std::uint64_t until) {
  std::uint64_t first = origin + (residue + n - offset) % n;
  if (first <= origin) first += n;
  return until < first ? 0 : (until - first) / n + 1;
}

Word ToBcd(std::uint32_t value) {
  return static_cast<Word>(value % 10 | (value / 10 % 10) << 4 | (value / 100 % 10) << 8 | (value / 1000 % 10) << 12);
}

std::uint32_t FromBcd(Word word) {
  return (std::uint32_t{word} & 0xFu) + (std::uint32_t{word} >> 4 & 0xFu) * 10 + (std::uint32_t{word} >> 8 & 0xFu) * 100 +
         (std::uint32_t{word} >> 12) * 1000;
}

}  // namespace

// --- what the channel shows

const TimerChannel::Run* TimerChannel::run_at(std::uint64_t clock) const {
  if (!running_) return nullptr;
  if (switch_pending_ && clock >= pending_.origin) return &pending_;
  return clock < run_.origin ? nullptr : &run_;
}

std::uint32_t TimerChannel::run_value(const Run& run, std::uint64_t clock) const {
  const std::uint64_t counted = run.counted + (clock - run.origin);
  const std::uint64_t n = run.count;
  const std::uint64_t m = modulus();
  switch (mode_) {
    case 2:
      return static_cast<std::uint32_t>((n - counted % n) % m);
    case 3: {
      // The element counts down by 2: N (or N - 1 when odd) to 2 in each half, and an odd
      // count's high half shows 0 for one pulse before the output falls.
      const std::uint64_t high = HighHalf(n);
      const std::uint64_t phase = (counted + (run.start_low ? high : 0)) % n;
      const std::uint64_t into_half = phase < high ? phase : phase - high;
      return static_cast<std::uint32_t>((n - n % 2 - 2 * into_half) % m);
    }
    default:  // 0, 1, 4, 5: down by 1, wrapping after 0
      return static_cast<std::uint32_t>((n + m - counted % m) % m);
  }
}

bool TimerChannel::run_output(const Run& run, std::uint64_t clock) const {
  const std::uint64_t counted = run.counted + (clock - run.origin);
  const std::uint64_t n = run.count;
  switch (mode_) {
    case 0:  // low until the terminal count, then high
    case 1:  // low from the trigger until the terminal count
      return counted >= n;
    case 2:  // low for the one pulse before each reload
      return counted % n != n - 1;
    case 3: {
      const std::uint64_t high = HighHalf(n);
      return (counted + (run.start_low ? high : 0)) % n < high;
    }
    default:  // 4, 5: low for the one pulse of the terminal count
      return counted != n;
  }
}

std::uint64_t TimerChannel::run_edge_after(const Run& run, std::uint64_t after) const {
  const std::uint64_t n = run.count;
  std::uint64_t edge = kNoTimerEdge;
  switch (mode_) {
    case 0:
    case 1:
      if (run.counted < n) edge = run.origin + (n - run.counted);
      break;
    case 2:
      return NextWithResidue(run.origin, 0, n, 0, after);
    case 3:
      return NextWithResidue(run.origin, run.start_low ? HighHalf(n) : 0, n, 0, after);
    default:
      if (run.counted <= n) edge = run.origin + (n - run.counted) + 1;
      break;
  }
  return edge > after ? edge : kNoTimerEdge;
}

std::uint64_t TimerChannel::run_edges(const Run& run, std::uint64_t after, std::uint64_t until) const {
  if (until <= after) return 0;
  const std::uint64_t n = run.count;
  switch (mode_) {
    case 2:
      return PulsesWithResidue(run.origin, 0, n, 0, until) - PulsesWithResidue(run.origin, 0, n, 0, after);
    case 3: {
      const std::uint64_t offset = run.start_low ? HighHalf(n) : 0;
      return PulsesWithResidue(run.origin, offset, n, 0, until) - PulsesWithResidue(run.origin, offset, n, 0, after);
    }
    default: {
      const std::uint64_t edge = run_edge_after(run, after);
      return edge <= until ? 1 : 0;
    }
  }
}

std::uint64_t TimerChannel::run_high_clocks(const Run& run, std::uint64_t from, std::uint64_t to) const {
  const std::uint64_t n = run.count;
  const std::uint64_t a = run.counted + (from - run.origin);  // the counted pulses at `from` and `to`
  const std::uint64_t b = run.counted + (to - run.origin);
  switch (mode_) {
    case 0:
    case 1:
      return b <= n ? 0 : b - std::max(a, n);
    case 2:  // all but the pulses with counted mod n == n - 1
      return (b - a) - ((b / n) - (a / n));
    case 3: {
      const std::uint64_t high = HighHalf(n);
      const std::uint64_t offset = run.start_low ? high : 0;
      return PeriodicCount(b + offset, n, high) - PeriodicCount(a + offset, n, high);
    }
    default:
      return (b - a) - (a <= n && n < b ? 1 : 0);
  }
}

bool TimerChannel::output(std::uint64_t clock) const {
  const Run* run = run_at(clock);
  return run ? run_output(*run, clock) : held_output_;
}

Word TimerChannel::count(std::uint64_t clock) const {
  const Run* run = run_at(clock);
  if (!run) return held_count_;
  const std::uint32_t value = run_value(*run, clock);
  return bcd_ ? ToBcd(value) : static_cast<Word>(value);
}

Byte TimerChannel::status(std::uint64_t clock) const {
  const bool null_count = clock < transfer_at_;
  return static_cast<Byte>((output(clock) ? 0x80u : 0u) | (null_count ? 0x40u : 0u) | control_);
}

std::uint64_t TimerChannel::next_rising_edge(std::uint64_t after) const {
  if (!running_) return kNoTimerEdge;
  std::uint64_t edge = run_edge_after(run_, after);
  if (switch_pending_ && edge > pending_.origin) edge = run_edge_after(pending_, std::max(after, pending_.origin));
  return edge;
}

std::uint64_t TimerChannel::rising_edges(std::uint64_t after, std::uint64_t until) const {
  if (!running_ || until <= after) return 0;
  if (!switch_pending_ || until < pending_.origin) return run_edges(run_, after, until);
  const std::uint64_t switch_at = pending_.origin;
  return run_edges(run_, after, std::max(after, switch_at)) + run_edges(pending_, std::max(after, switch_at), until);
}

std::uint64_t TimerChannel::high_clocks(std::uint64_t from, std::uint64_t to) const {
  if (from >= to) return 0;
  if (!running_) return held_output_ ? to - from : 0;
  std::uint64_t high = 0;
  // Before the run's first pulse the element holds.
  if (from < run_.origin) {
    const std::uint64_t end = std::min(to, run_.origin);
    if (held_output_) high += end - from;
    from = end;
  }
  if (switch_pending_ && from < to && from < pending_.origin) {
    const std::uint64_t end = std::min(to, pending_.origin);
    high += run_high_clocks(run_, from, end);
    from = end;
  }
  if (from < to) high += run_high_clocks(switch_pending_ && from >= pending_.origin ? pending_ : run_, from, to);
  return high;
}

// --- what the program does to it

void TimerChannel::settle(std::uint64_t clock) {
  if (switch_pending_ && clock >= pending_.origin) {
    run_ = pending_;
    switch_pending_ = false;
  }
}

void TimerChannel::hold(std::uint64_t clock) {
  held_count_ = count(clock);
  held_output_ = output(clock);
}

void TimerChannel::begin_run(std::uint32_t count, std::uint64_t origin) {
  // The data sheet calls a count of 1 illegal in modes 2 and 3; it counts as 2 here.
  if ((mode_ == 2 || mode_ == 3) && count == 1) count = 2;
  run_ = Run{count, origin, 0, false};
  running_ = true;
  switch_pending_ = false;
  transfer_at_ = origin;
}

void TimerChannel::program(Byte control, std::uint64_t clock) {
  settle(clock);
  hold(clock);  // the counting element keeps what it had
  control_ = control & 0x3Fu;
  access_ = static_cast<Byte>(control >> 4 & 3u);
  mode_ = static_cast<Byte>(control >> 1 & 7u);
  if (mode_ >= 6) mode_ = static_cast<Byte>(mode_ - 4);  // 110b and 111b are modes 2 and 3
  bcd_ = (control & 1u) != 0;
  held_output_ = mode_ != 0;
  running_ = false;
  switch_pending_ = false;
  reload_ = 0;
  transfer_at_ = kNoTimerEdge;
  write_high_next_ = false;
  read_high_next_ = false;
  count_latched_ = false;
  status_latched_ = false;
}

void TimerChannel::start(Byte control, Word count, bool gate) {
  program(control, 0);
  gate_ = gate;
  reload_ = count == 0 ? modulus() : (bcd_ ? FromBcd(count) : count);
  held_count_ = count;
  if (gate_) begin_run(reload_, 0);
  transfer_at_ = 0;
}

void TimerChannel::load(std::uint32_t count, std::uint64_t clock) {
  reload_ = count;
  transfer_at_ = kNoTimerEdge;
  switch (mode_) {
    case 0:
    case 4:
      // Loaded at the next pulse; mode 0's output is low until the terminal count.
      hold(clock);
      held_output_ = mode_ == 4;
      if (gate_) {
        begin_run(count, clock + 1);
      } else {
        running_ = false;  // loaded, and counting waits for the gate
        run_ = Run{count, 0, 0, false};
        held_count_ = bcd_ ? ToBcd(count % modulus()) : static_cast<Word>(count);
        transfer_at_ = clock + 1;
      }
      return;
    case 1:
    case 5:
      return;  // the count waits in the register for a trigger on the gate
    default:
      if (!running_ || clock < run_.origin) {
        if (gate_) begin_run(count, clock + 1);
        return;
      }
      // While counting, a new count takes over at the end of the current period (mode 2)
      // or half period (mode 3).
      {
        std::uint64_t switch_at = run_edge_after(run_, clock);
        bool start_low = false;
        if (mode_ == 3) {
          const std::uint64_t high = HighHalf(run_.count);
          const std::uint64_t fall =
              NextWithResidue(run_.origin, run_.start_low ? high : 0, run_.count, high, clock);
          start_low = fall < switch_at;
          switch_at = std::min(switch_at, fall);
        }
        pending_ = Run{count == 1 ? 2u : count, switch_at, 0, start_low};
        switch_pending_ = true;
        transfer_at_ = switch_at;
      }
      return;
  }
}

void TimerChannel::write(Byte value, std::uint64_t clock) {
  settle(clock);
  Word word = value;
  if (access_ == 2) {
    word = static_cast<Word>(value << 8);
  } else if (access_ == 3) {
    if (!write_high_next_) {
      low_written_ = value;
      write_high_next_ = true;
      // Mode 0: the first byte stops the count, and the output falls at once.
      if (mode_ == 0) {
        hold(clock);
        held_output_ = false;
        running_ = false;
      }
      return;
    }
    write_high_next_ = false;
    word = static_cast<Word>(low_written_ | value << 8);
  }
  std::uint32_t count = bcd_ ? FromBcd(word) % 10'000u : word;
  if (count == 0) count = modulus();
  load(count, clock);
}

void TimerChannel::set_gate(bool high, std::uint64_t clock) {
  settle(clock);
  if (high == gate_) return;
  gate_ = high;
  if (reload_ == 0) return;  // waiting for a count: nothing to start or stop
  switch (mode_) {
    case 0:
    case 4:
      // The gate suspends counting and resumes it where it stood.
      if (!high && running_) {
        const std::uint64_t counted = clock < run_.origin ? 0 : run_.counted + (clock - run_.origin);
        hold(clock);
        run_.counted = counted;
        running_ = false;
      } else if (high && !running_) {
        run_.origin = clock;
        running_ = true;
      }
      return;
    case 1:
    case 5:
      // A rising gate triggers the count (again, if it runs).
      if (high) {
        hold(clock);
        begin_run(reload_, clock + 1);
      }
      return;
    default:
      // Modes 2 and 3 stop with the output high while the gate is low, and start over
      // from the count register when it rises.
      hold(clock);
      held_output_ = true;
      if (high) {
        begin_run(reload_, clock + 1);
      } else {
        running_ = false;
        switch_pending_ = false;
      }
      return;
  }
}

void TimerChannel::latch_count(std::uint64_t clock) {
  settle(clock);
  if (count_latched_) return;
  count_latched_ = true;
  latched_count_ = count(clock);
}

void TimerChannel::latch_status(std::uint64_t clock) {
  settle(clock);
  if (status_latched_) return;
  status_latched_ = true;
  latched_status_ = status(clock);
}

Byte TimerChannel::read(std::uint64_t clock) {
  settle(clock);
  if (status_latched_) {
    status_latched_ = false;
    return latched_status_;
  }
  const Word value = count_latched_ ? latched_count_ : count(clock);
  bool high_byte = access_ == 2;
  if (access_ == 3) {
    high_byte = read_high_next_;
    read_high_next_ = !read_high_next_;
  }
  // A latch is let go once its last byte has been read.
  if (access_ != 3 || high_byte) count_latched_ = false;
  return high_byte ? HighByte(value) : LowByte(value);
}

// --- the three channels

IntervalTimer::IntervalTimer() {
  channels_[0].start(0x36, 0, true);      // mode 3, low then high, 65536: 18.2065 Hz
  channels_[1].start(0x14, 18, true);     // mode 2, low byte only, 18: 15.09 us
  channels_[2].start(0x36, 0x0533, false);  // mode 3, 1331: 896 Hz, gated off
}

void IntervalTimer::write(Byte port, Byte value, std::uint64_t clock) {
  if (port < kChannels) {
    channels_[port].write(value, clock);
    return;
  }
  const int selected = value >> 6;
  if (selected < kChannels) {
    TimerChannel& channel = channels_[static_cast<std::size_t>(selected)];
    if ((value & 0x30u) == 0)
      channel.latch_count(clock);
    else
      channel.program(value, clock);
    return;
  }
  // The read-back command: bits 3-1 pick the channels, bits 5 and 4 (active low) what to latch.
  for (int number = 0; number < kChannels; ++number) {
    if ((value & (2u << number)) == 0) continue;
    TimerChannel& channel = channels_[static_cast<std::size_t>(number)];
    if ((value & 0x20u) == 0) channel.latch_count(clock);
    if ((value & 0x10u) == 0) channel.latch_status(clock);
  }
}

Byte IntervalTimer::read(Byte port, std::uint64_t clock) {
  if (port < kChannels) return channels_[port].read(clock);
  return 0xFF;  // the control word cannot be read back
}

}  // namespace platform
