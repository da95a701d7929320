#include "platform/pc/machine.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A key wait is this many empty polls in a row with nothing else happening between:
// far more than the few single polls of a routine that only checks for a key.
constexpr int kKeyWaitPolls = 32;

}  // namespace

Machine::Machine(MachineConfig config, std::unique_ptr<ConsoleSink> console)
    : config_(std::move(config)), console_(std::move(console)), remembered_mode_(config_.initial_video_mode) {
  direct_.window = video_memory_.data();
  direct_.write_ns = config_.pace.video_write_ns;
  direct_.read_ns = config_.pace.video_read_ns;
  direct_.block_write_ns = config_.pace.video_block_write_ns;
  // What the BIOS leaves at power-on for an 80x25 colour VGA; the DAC starts black.
  set_bda_word(0x63, 0x03D4);  // the CRT controller's port
  bios_data_[kBdaVideoFlags] = 0x60;
  bios_data_[0x88] = 0x09;
  bios_data_[0x89] = 0x51;
  bios_data_[0x8A] = 0x0B;
  // The PC starts in its mode as the BIOS set it. A mode that this BIOS cannot set is
  // only named, so that the run-time's start-up rule can be tried on it.
  set_video_mode(config_.initial_video_mode);
  video_mode_ = config_.initial_video_mode;
  bios_data_[kBdaVideoMode] = video_mode_;
  start_bios_clock();
  schedule_next_event();
}

Machine::~Machine() = default;

void Machine::attach_host(Host* host) {
  host_ = host;
  host_wake_ns_ = host_ ? host_->on_time(*this) : kNever;
  schedule_next_event();
}

namespace {

constexpr std::uint32_t kDataAreaStart = LinearAddress(Machine::kDataSegment, 0);
constexpr std::uint32_t kVideoWindowStart = LinearAddress(0xA000, 0);
constexpr std::uint32_t kTextWindowStart = LinearAddress(0xB800, 0);
constexpr std::uint32_t kBiosDataStart = LinearAddress(0x0040, 0);
constexpr std::uint32_t kShiftFlagsAddress = LinearAddress(0x0040, 0x0017);
constexpr std::uint32_t kBiosClockAddress = LinearAddress(0x0040, 0x006C);  // the tick count, then the midnight flag
constexpr std::uint32_t kBiosClockBytes = 5;
constexpr std::uint32_t kModelByteAddress = LinearAddress(0xF000, 0xFFFE);
constexpr std::uint32_t kVideoRomStart = LinearAddress(kVideoRomSegment, 0);

}  // namespace

Byte Machine::peek(Word segment, Word offset) const { return peek_linear(LinearAddress(segment, offset)); }

void Machine::poke(Word segment, Word offset, Byte value) {
  ++calls_;
  poke_linear(LinearAddress(segment, offset), value);
}

void Machine::poke_block(Word segment, Word offset, const Byte* bytes, std::size_t count) {
  ++calls_;
  if (segment != kDataSegment) {
    for (std::size_t i = 0; i < count; ++i) poke_linear(LinearAddress(segment, static_cast<Word>(offset + i)), bytes[i]);
    return;
  }
  // The data area is the whole segment: the block lands in it, in two parts if it wraps.
  for (std::size_t done = 0; done < count;) {
    const std::size_t at = (offset + done) % kDataAreaBytes;
    const std::size_t part = std::min(count - done, kDataAreaBytes - at);
    std::copy_n(bytes + done, part, data_area_.begin() + static_cast<std::ptrdiff_t>(at));
    done += part;
  }
}

Byte Machine::peek_linear(std::uint32_t at) const {
  if (at - kDataAreaStart < kDataAreaBytes) return data_area_[at - kDataAreaStart];
  if (at - kVideoWindowStart < kVideoWindowBytes) return video_memory_[at - kVideoWindowStart];
  if (at - kTextWindowStart < kTextMemoryBytes) return text_memory_[at - kTextWindowStart];
  if (at == kShiftFlagsAddress) return shift_flags_;
  if (at - kBiosClockAddress < kBiosClockBytes) {
    const BiosClock clock = bios_clock();
    const std::uint32_t byte = at - kBiosClockAddress;
    return byte < 4 ? static_cast<Byte>(clock.ticks >> (8 * byte)) : static_cast<Byte>(clock.midnight ? 1 : 0);
  }
  if (at - kBiosDataStart < kBiosDataBytes) return bios_data_[at - kBiosDataStart];
  if (at == kModelByteAddress) return config_.model_byte;
  if (at - kVideoRomStart < kVideoRomBytes) return VideoRomByte(at - kVideoRomStart);
  return 0xFF;  // nothing else of the address space is emulated
}

Byte Machine::read_byte(Word segment, Word offset) {
  ++calls_;
  const std::uint32_t at = LinearAddress(segment, offset);
  if (at - kBiosClockAddress >= kBiosClockBytes) return peek_linear(at);
  // A loop reading the tick count until it changes: the call before read it a charge ago.
  if (repeated_call(at))
    skip_repeated_calls(config_.pace.clock_read_ns, next_bios_tick_ns(direct_.now_ns - config_.pace.clock_read_ns));
  const Byte value = peek_linear(at);
  acted_since_poll_ = true;
  advance_ns(config_.pace.clock_read_ns);
  end_repeated_call();
  return value;
}

void Machine::poke_linear(std::uint32_t at, Byte value) {
  if (at - kDataAreaStart < kDataAreaBytes) data_area_[at - kDataAreaStart] = value;
  if (at - kVideoWindowStart < kVideoWindowBytes) {
    video_memory_[at - kVideoWindowStart] = value;
    ++direct_.screen_changes;
  }
  if (at - kTextWindowStart < kTextMemoryBytes) {
    text_memory_[at - kTextWindowStart] = value;
    ++direct_.screen_changes;
  }
}

// --- clock

void Machine::schedule_next_event() {
  // A handler's own calls take no other tick: IRQ 0 waits until it has returned.
  const std::uint64_t tick_ns = in_timer_handler_ ? kNever : next_tick_ns_;
  direct_.next_event_ns = std::min({RetraceTimeNs(retraces_ + 1), host_wake_ns_, tick_ns});
}

void Machine::service_events() {
  if (stop_requested()) end_program(kExitStopped);
  // Ticks in order, each after what fell due before it.
  while (!in_timer_handler_ && direct_.now_ns >= next_tick_ns_) {
    service_until(next_tick_ns_);
    take_tick();
  }
  service_until(direct_.now_ns);
  if (stop_requested()) end_program(kExitStopped);
  schedule_next_event();
}

// The retraces and the host's times due by machine time `ns`.
void Machine::service_until(std::uint64_t ns) {
  if (host_wants_retraces()) {
    while (ns >= RetraceTimeNs(retraces_ + 1)) {
      ++retraces_;
      host_->on_retrace(*this);
    }
  } else {
    retraces_ = std::max(retraces_, RetracesBy(ns));
  }
  while (host_ && ns >= host_wake_ns_) host_wake_ns_ = host_->on_time(*this);
}

void Machine::wait_ms(Word ms) {
  ++calls_;
  reset_poll_streak();
  const std::uint64_t end_ns = direct_.now_ns + std::uint64_t{ms} * 1'000'000u;
  // The ticks inside the pause are taken at their own times; a handler that runs past its
  // end ends the pause with it.
  while (!in_timer_handler_ && next_tick_ns_ < end_ns) {
    direct_.now_ns = std::max(direct_.now_ns, next_tick_ns_);
    service_events();
  }
  if (direct_.now_ns < end_ns) advance_ns(end_ns - direct_.now_ns);
}

// --- loops that wait for a change

// A call that repeats the one before it with nothing between (no other call, no time
// charged, no drawing) `kJumpAfterRepeats` times is a loop waiting for its answer to
// change. Its calls up to the last before the answer can change, or before the next event,
// are charged at once, on the same grid of machine time as one by one: the call that ends
// the wait sees what it would have, when it would have. A trace sees every call, so a
// traced run makes them all.
constexpr int kJumpAfterRepeats = 32;

bool Machine::repeated_call(std::uint32_t call) {
  RepeatedCall& loop = repeated_;
  const bool repeats = loop.call == call && direct_.now_ns == loop.after_ns && calls_ == loop.after_calls + 1 &&
                       direct_.screen_changes == loop.after_changes;
  loop.call = call;
  loop.repeats = repeats ? loop.repeats + 1 : 0;
  return loop.repeats >= kJumpAfterRepeats && config_.jump_key_waits && !trace_ && !in_timer_handler_;
}

void Machine::end_repeated_call() {
  repeated_.after_ns = direct_.now_ns;
  repeated_.after_calls = calls_;
  repeated_.after_changes = direct_.screen_changes;
}

// Charges the calls of `charge_ns` each that end before `stop_ns` and before the next
// event; the call made then is the first to reach either.
void Machine::skip_repeated_calls(std::uint64_t charge_ns, std::uint64_t stop_ns) {
  const std::uint64_t now = direct_.now_ns;
  stop_ns = std::min(stop_ns, direct_.next_event_ns);
  if (charge_ns == 0 || stop_ns <= now) return;
  direct_.now_ns += (stop_ns - now - 1) / charge_ns * charge_ns;
}

// --- keyboard

bool Machine::press_key(KeyStroke key) {
  // A typed key has been pressed and let go: the keyboard's last code is its break code.
  if (key.scan != 0) last_scan_code_ = static_cast<Byte>(key.scan | 0x80u);
  return buffer_key(key);
}

bool Machine::buffer_key(KeyStroke key) {
  if (key_count_ == kKeyBufferCapacity) return false;
  key_ring_[(key_head_ + key_count_) % kKeyBufferCapacity] = key;
  ++key_count_;
  return true;
}

void Machine::press_ctrl_break() {
  // The BIOS notes the break and puts an empty word into the buffer, so a key is waiting.
  ctrl_break_ = true;
  press_key(KeyStroke{0, 0});
}

bool Machine::poll_keyboard() {
  if (stop_requested()) end_program(kExitStopped);
  // A program that does more than poll between its polls (ports, the palette, the mouse)
  // is still waiting, but its time is its own: only bare polls are jumped over.
  const bool bare_poll = !acted_since_poll_;
  acted_since_poll_ = false;
  if (key_count_ > 0) {
    reset_poll_streak();
  } else if (direct_.poll_streak == kKeyWaitPolls && bare_poll && config_.jump_key_waits && config_.pace.key_poll_ns > 0) {
    poll_until_next_event();
    return key_count_ > 0;
  } else if (direct_.poll_streak < kKeyWaitPolls && ++direct_.poll_streak == kKeyWaitPolls) {
    ++key_waits_;
    if (host_) {
      host_->on_key_wait(*this);
      host_wake_ns_ = host_->on_time(*this);
      schedule_next_event();
    }
  }
  ++key_polls_;
  advance_ns(config_.pace.key_poll_ns);
  return key_count_ > 0;
}

bool Machine::key_waiting() {
  ++calls_;
  if (scan_code_pending_) {
    reset_poll_streak();
    if (stop_requested()) end_program(kExitStopped);
    ++key_polls_;
    advance_ns(config_.pace.key_poll_ns);
    return true;
  }
  return poll_keyboard();
}

KeyStroke Machine::take_key() {  // its callers have seen a key in the buffer
  KeyStroke key = key_ring_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferCapacity;
  --key_count_;
  reset_poll_streak();
  if (trace_) trace_->on_key(key, direct_.now_ns);
  return key;
}

// In a key wait nothing but an event can bring a key: the polls before it all find the
// keyboard empty. So they are charged at once, up to the first poll that reaches the
// event, on the same time grid as one by one. The event is the host's next time or the
// next IRQ 0 that a program's handler takes, or the next retrace when the host sees every
// retrace or there is nothing else.
void Machine::poll_until_next_event() {
  const std::uint64_t poll_ns = config_.pace.key_poll_ns;
  std::uint64_t event_ns = direct_.next_event_ns;
  if (!host_wants_retraces()) event_ns = std::min(host_wake_ns_, in_timer_handler_ ? kNever : next_tick_ns_);
  if (event_ns > kNever - poll_ns) event_ns = RetraceTimeNs(retraces_ + 1);
  const std::uint64_t polls = event_ns > direct_.now_ns ? (event_ns - direct_.now_ns - 1) / poll_ns + 1 : 1;
  key_polls_ += polls;
  advance_ns(polls * poll_ns);
}

bool Machine::in_key_wait() const {
  // A handler's polls are its own: the program's wait goes on under it.
  return (in_timer_handler_ ? interrupted_poll_streak_ : direct_.poll_streak) >= kKeyWaitPolls;
}

void Machine::check_ctrl_break() {
  if (!ctrl_break_) return;
  ctrl_break_ = false;
  key_count_ = 0;
  scan_code_pending_ = false;
  console_to_screen("^C\n");
  std::string error;
  console_->write("^C\n", error);
  end_program(kExitStopped);
}

Byte Machine::next_key() {
  ++calls_;
  check_ctrl_break();
  if (scan_code_pending_) {
    scan_code_pending_ = false;
    reset_poll_streak();
    ++reads_beside_polls_;
    return pending_scan_;
  }
  while (!key_waiting()) {
  }
  check_ctrl_break();
  KeyStroke key = take_key();
  if (key.character == 0) {
    scan_code_pending_ = true;
    pending_scan_ = key.scan;
  }
  return key.character;
}

// --- random generator: a 64-bit linear congruential generator, its high half used.

Word Machine::random_below(Word n) {
  ++calls_;  // a loop that draws numbers between its reads of a port is no bare wait
  random_state_ = random_state_ * 6364136223846793005ull + 1442695040888963407ull;
  auto high = static_cast<std::uint32_t>(random_state_ >> 32);
  return static_cast<Word>((std::uint64_t{high} * n) >> 32);
}

void Machine::seed_random() {
  ++calls_;
  random_state_ = config_.time_of_day_ns + direct_.now_ns;
}

// --- console

// The console writes through the teletype on the active page. A line feed also returns
// to column 0, and in mode 13h the glyphs are white on black.
void Machine::console_to_screen(std::string_view text) {
  constexpr Byte kWhite = 0x0F;
  ++direct_.screen_changes;
  for (char c : text) {
    if (c == '\n') teletype('\r', kWhite);
    teletype(static_cast<Byte>(c), kWhite);
  }
}

void Machine::console_write(std::string_view text) {
  check_ctrl_break();
  console_to_screen(text);
  if (!console_failed() && !console_->write(text, console_error_) && console_error_.empty())
    console_error_ = "write failed";
}

void Machine::console_new_line() {
  console_write("\n");
  if (console_failed())
    end_program(1, "Run-time error: cannot write to the console: " + console_error_);
}

// --- the program

void Machine::end_program(int code, std::string message) {
  throw ProgramExit{code, std::move(message)};
}

void Machine::start_keyboard_and_console() {
  bool text_mode = video_mode_ <= 3 || video_mode_ == 7;
  if (!text_mode) {
    Registers regs;
    regs.ax = 0x0003;
    interrupt(0x10, regs);
  }
}

// --- graphics system

void Machine::detect_graph(SignedWord& driver, SignedWord& mode) const {
  switch (config_.adapter) {
    case Adapter::Vga:
      driver = 9;
      mode = 2;
      return;
    case Adapter::Ega:
      driver = 3;
      mode = 1;
      return;
    case Adapter::None:
      driver = -2;
      return;
  }
}

void Machine::init_graph(SignedWord& driver, SignedWord& mode, std::string_view /*path*/) {
  // The driver is looked up in the path; the emulated PC has it or not by configuration.
  if (driver == 0) {
    detect_graph(driver, mode);
    if (driver < 0) {
      graph_result_ = driver;
      return;
    }
  }
  if (!config_.graphics_driver_present) {
    graph_result_ = -3;
    driver = -3;
    return;
  }
  Registers regs;
  regs.ax = 0x0F00;
  interrupt(0x10, regs);
  remembered_mode_ = regs.al();
  regs.ax = (driver == 9) ? 0x0012 : 0x0010;
  interrupt(0x10, regs);
  graphics_open_ = true;
  graph_result_ = 0;
}

void Machine::close_graph() {
  if (host_) host_->on_graphics_close(*this);
  if (!graphics_open_) return;
  Registers regs;
  regs.ax = remembered_mode_;
  interrupt(0x10, regs);
  graphics_open_ = false;
}

}  // namespace platform
