// The timer and the speaker as programs reach them (ports 40h-43h and 61h), and the BIOS's
// clock on them: channel 0's IRQ 0 runs interrupt 08h, whose handler counts the ticks at
// 0040:006C, keeps the midnight flag at 0040:0070 and calls interrupt 1Ch; interrupt 1Ah
// reads and sets the count.
//
// While both vectors are the BIOS's own, no tick is an event: the count is worked out
// from channel 0's edges whenever it is read, so a run that never looks pays nothing for
// it and a key wait jumps over the ticks. A program's handler (or a trace of the ticks)
// makes each IRQ 0 an event of the clock, taken at the program's first call into the PC
// at or after its time, in order, and never inside another handler.
#include <cstdio>

#include "platform/pc/machine.h"

namespace platform {

namespace {

// A day of ticks at channel 0's largest count: 24 h at 18.2065 Hz.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr std::uint64_t kDayNs = 86'400ull * 1'000'000'000;
constexpr std::uint64_t kLargestCount = 65536;
constexpr std::uint32_t kRepeatedClockRead = 0x1A00'0000;  // interrupt 1Ah AH=00h, as repeated_call() knows it

constexpr Byte kSpeakerGate = 0x01;     // port 61h bit 0: channel 2's gate
constexpr Byte kSpeakerData = 0x02;     // bit 1: the speaker's data
constexpr Byte kSpeakerWritten = 0x0F;  // bits 0-3 read back as written
constexpr Byte kRefreshToggle = 0x10;   // bit 4: flips at each refresh request (channel 1)
constexpr Byte kChannel2Output = 0x20;  // bit 5: channel 2's output

// The BIOS's own handlers: the vectors at start.
void BiosTimerInterrupt() { CurrentMachine().bios_timer_tick(); }
void BiosUserTick() {}  // a bare return, there for programs to replace

// What `ticks` runs of the BIOS's handler do: each adds 1 to the count, and a count that
// reaches a day starts again at 0 with the midnight flag set. A count set beyond a day
// runs on to the 32-bit wrap first, as the handler's test for equality lets it.
void CountTicks(std::uint32_t& count, bool& midnight, std::uint64_t ticks) {
  if (ticks == 0) return;
  if (count >= kTicksPerDay) {
    const std::uint64_t to_wrap = (std::uint64_t{1} << 32) - count;
    if (ticks < to_wrap) {
      count = static_cast<std::uint32_t>(count + ticks);
      return;
    }
    ticks -= to_wrap;
    count = 0;
  }
  const std::uint64_t to_midnight = kTicksPerDay - count;
  if (ticks < to_midnight) {
    count = static_cast<std::uint32_t>(count + ticks);
    return;
  }
  midnight = true;
  count = static_cast<std::uint32_t>((ticks - to_midnight) % kTicksPerDay);
}

}  // namespace

void Machine::start_bios_clock() {
  timer_vector_ = BiosTimerInterrupt;
  user_tick_vector_ = BiosUserTick;
  tick_count_ =
      static_cast<std::uint32_t>(TimerClocksBy(config_.bios_time_of_day_ns % kDayNs) / kLargestCount % kTicksPerDay);
}

bool Machine::ticks_are_events() const {
  return timer_vector_ != BiosTimerInterrupt || user_tick_vector_ != BiosUserTick || (trace_ && trace_->traces_ticks());
}

void Machine::set_trace(MachineTrace* trace) {
  settle_bios_clock();
  trace_ = trace;
  schedule_ticks();
}

// --- the BIOS's tick count

Machine::BiosClock Machine::bios_clock() const {
  BiosClock clock{tick_count_, midnight_};
  if (!ticks_are_events())
    CountTicks(clock.ticks, clock.midnight,
               ticks_owed_ + timer_.channel(0).rising_edges(ticks_counted_clock_, timer_clock()));
  return clock;
}

// Counts the ticks due by now into the BIOS's count, while they are no events.
void Machine::settle_bios_clock() {
  if (ticks_are_events()) return;
  const std::uint64_t clock = timer_clock();
  CountTicks(tick_count_, midnight_, ticks_owed_ + timer_.channel(0).rising_edges(ticks_counted_clock_, clock));
  ticks_owed_ = 0;
  ticks_counted_clock_ = std::max(ticks_counted_clock_, clock);
}

void Machine::bios_timer_tick() {
  settle_bios_clock();  // called outside IRQ 0, the count first takes what is due
  CountTicks(tick_count_, midnight_, 1);
  user_tick_vector_();
}

InterruptHandler Machine::vector(Byte number) {
  if (number == 0x08) return timer_vector_;
  if (number == 0x1C) return user_tick_vector_;
  char message[96];
  std::snprintf(message, sizeof message, "Run-time error: interrupt %02Xh has no vector to read or set (only 08h and 1Ch)",
                number);
  end_program(kExitFailure, message);
}

void Machine::set_vector(Byte number, InterruptHandler handler) {
  if (number != 0x08 && number != 0x1C) vector(number);  // ends the program
  InterruptHandler& slot = number == 0x08 ? timer_vector_ : user_tick_vector_;
  if (!handler) {
    char message[64];
    std::snprintf(message, sizeof message, "Run-time error: interrupt %02Xh set to no handler", number);
    end_program(kExitFailure, message);
  }
  settle_bios_clock();
  slot = handler;
  schedule_ticks();
}

// --- IRQ 0 as an event

void Machine::schedule_ticks() {
  if (!ticks_are_events()) {
    next_tick_ns_ = kNever;
  } else if (ticks_owed_ > 0) {
    next_tick_ns_ = 0;  // due at once
  } else {
    const std::uint64_t edge = timer_.channel(0).next_rising_edge(ticks_counted_clock_);
    next_tick_ns_ = edge == kNoTimerEdge ? kNever : TimerClockTimeNs(edge);
  }
  schedule_next_event();
}

void Machine::take_tick() {
  if (ticks_owed_ > 0)
    --ticks_owed_;
  else
    ticks_counted_clock_ = timer_.channel(0).next_rising_edge(ticks_counted_clock_);
  {
    // The handler's calls are its own: its polls neither begin nor end the program's key
    // wait, and no other tick is taken until it returns.
    class Interrupted {
     public:
      explicit Interrupted(Machine& machine)
          : machine_(machine), poll_streak_(machine.direct_.poll_streak), acted_(machine.acted_since_poll_) {
        machine_.interrupted_poll_streak_ = poll_streak_;
        machine_.direct_.poll_streak = 0;
        machine_.acted_since_poll_ = false;
        machine_.in_timer_handler_ = true;
        machine_.schedule_next_event();
      }
      ~Interrupted() {
        machine_.direct_.poll_streak = poll_streak_;
        machine_.acted_since_poll_ = acted_;
        machine_.in_timer_handler_ = false;
      }
      Interrupted(const Interrupted&) = delete;
      Interrupted& operator=(const Interrupted&) = delete;

     private:
      Machine& machine_;
      int poll_streak_;
      bool acted_;
    } interrupted(*this);
    if (trace_ && trace_->traces_ticks()) trace_->on_tick(direct_.now_ns);
    if (timer_vector_ == BiosTimerInterrupt && user_tick_vector_ == BiosUserTick) {
      bios_timer_tick();  // taken for the trace alone: charged nothing, as in a run untraced
    } else {
      timer_vector_();
      advance_ns(config_.pace.timer_tick_ns);
    }
  }
  schedule_ticks();
}

// --- interrupt 1Ah

void Machine::clock_bios(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:  // the count in CX:DX, and in AL whether midnight passed since the last read
      // A loop asking until the count changes: the call before read it a charge ago.
      if (repeated_call(kRepeatedClockRead))
        skip_repeated_calls(config_.pace.clock_read_ns, next_bios_tick_ns(direct_.now_ns - config_.pace.clock_read_ns));
      settle_bios_clock();
      regs.cx = static_cast<Word>(tick_count_ >> 16);
      regs.dx = static_cast<Word>(tick_count_);
      regs.set_al(midnight_ ? 1 : 0);
      midnight_ = false;
      break;
    case 0x01:  // the count from CX:DX
      settle_bios_clock();
      tick_count_ = std::uint32_t{regs.cx} << 16 | regs.dx;
      midnight_ = false;
      break;
    default:
      break;  // the real-time clock's services are not there
  }
  advance_ns(config_.pace.clock_read_ns);
  end_repeated_call();
}

// When the BIOS's count next changes after it was read at `after_ns`, if the ticks are not
// events of the clock (an event ends every jump).
std::uint64_t Machine::next_bios_tick_ns(std::uint64_t after_ns) const {
  if (ticks_are_events()) return kNever;
  const std::uint64_t edge = timer_.channel(0).next_rising_edge(TimerClocksBy(after_ns));
  return edge == kNoTimerEdge ? kNever : TimerClockTimeNs(edge);
}

// --- the ports

void Machine::write_timer(Byte port, Byte value) {
  const std::uint64_t clock = timer_clock();
  const int channel = port < 3 ? port : value >> 6;  // 3: the read-back command
  const bool programs = port < 3 || (channel < 3 && (value & 0x30u) != 0);
  if (channel == 0 && programs) {
    // Channel 0's edges so far belong to its old programming.
    const TimerChannel& ticks = timer_.channel(0);
    const bool was_high = ticks.output(clock);
    if (ticks_are_events()) {
      ticks_owed_ += ticks.rising_edges(ticks_counted_clock_, clock);
      ticks_counted_clock_ = std::max(ticks_counted_clock_, clock);
    } else {
      settle_bios_clock();
    }
    timer_.write(port, value, clock);
    if (!was_high && ticks.output(clock)) ++ticks_owed_;  // the output rose at the write
    schedule_ticks();
    return;
  }
  timer_.write(port, value, clock);
  if (channel == 2 && programs) note_speaker_change();
}

Byte Machine::read_timer(Byte port) { return timer_.read(port, timer_clock()); }

Byte Machine::read_speaker_port() const {
  const std::uint64_t clock = timer_clock();
  const bool refresh = timer_.channel(1).rising_edges(0, clock) % 2 != 0;
  return static_cast<Byte>(speaker_port_ | (refresh ? kRefreshToggle : 0u) |
                           (timer_.channel(2).output(clock) ? kChannel2Output : 0u));
}

void Machine::write_speaker_port(Byte value) {
  const Byte changed = static_cast<Byte>((speaker_port_ ^ value) & kSpeakerWritten);
  speaker_port_ = value & kSpeakerWritten;
  if (changed & kSpeakerGate) timer_.channel(2).set_gate((value & kSpeakerGate) != 0, timer_clock());
  if (changed & (kSpeakerGate | kSpeakerData)) note_speaker_change();
}

// --- the speaker

SpeakerState Machine::speaker() const {
  return SpeakerState{direct_.now_ns, (speaker_port_ & kSpeakerData) != 0, timer_.channel(2)};
}

void Machine::note_speaker_change() {
  if (listening_to_speaker_) speaker_changes_.push_back(speaker());
}

void Machine::listen_to_speaker(bool on) {
  listening_to_speaker_ = on;
  if (!on) speaker_changes_.clear();
}

void Machine::take_speaker_changes(std::vector<SpeakerState>& into) {
  into.insert(into.end(), speaker_changes_.begin(), speaker_changes_.end());
  speaker_changes_.clear();
}

}  // namespace platform
