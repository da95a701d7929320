// The I/O ports of the emulated PC that programs of the period drive directly: the VGA's
// DAC (3C6h-3C9h), its feature control and miscellaneous output read-backs (3CAh, 3CCh),
// its input status register (3DAh), the keyboard controller's data port (60h), and the
// timer (40h-43h) and speaker (61h) of timer_bios.cpp. Any other port is an empty bus:
// reads give FFh, writes vanish.
#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr Word kKeyboardData = 0x60;
constexpr Word kTimerFirst = 0x40;  // 40h-42h the channels, 43h the control word
constexpr Word kTimerLast = 0x43;
constexpr Word kSpeaker = 0x61;
constexpr Word kDacMask = 0x3C6;
constexpr Word kDacReadIndex = 0x3C7;  // write: the read index; read: the DAC state
constexpr Word kDacWriteIndex = 0x3C8;
constexpr Word kDacData = 0x3C9;
constexpr Word kFeatureControlRead = 0x3CA;
constexpr Word kMiscOutputRead = 0x3CC;
constexpr Word kInputStatus = 0x3DA;

// The frame as the reference PC's CRT controller times it in mode 13h: 449 lines of 31.78
// us from one retrace's start to the next. The vertical retrace takes the first 2 lines,
// the blanking goes on for 35 more, the 400 displayed lines follow, and 12 blank lines
// close the frame. A displayed line is 100 character clocks: 80 displayed, then the
// horizontal blanking for 18 (clocks 80-97), then 2 of border.
constexpr std::uint64_t kLinesPerFrame = 449;
constexpr std::uint64_t kRetraceLines = 2;
constexpr std::uint64_t kFirstDisplayedLine = 37;
constexpr std::uint64_t kDisplayedLines = 400;
constexpr std::uint64_t kClocksPerLine = 100;
constexpr std::uint64_t kFirstBlankClock = 80;
constexpr std::uint64_t kBlankClocks = 18;

constexpr Byte kStatusBlanking = 0x01;  // bit 0: the display is not showing pixels
constexpr Byte kStatusRetrace = 0x08;   // bit 3: the vertical retrace

constexpr std::uint64_t kFramePositions = kLinesPerFrame * kClocksPerLine;

// The status at position p of the frame, counted in character clocks from the retrace's
// start (p / 100 the line, p % 100 the clock within it).
Byte StatusAtPosition(std::uint64_t p) {
  const std::uint64_t line = p / kClocksPerLine;
  if (line < kRetraceLines) return kStatusRetrace | kStatusBlanking;
  if (line < kFirstDisplayedLine || line >= kFirstDisplayedLine + kDisplayedLines) return kStatusBlanking;
  return p % kClocksPerLine - kFirstBlankClock < kBlankClocks ? kStatusBlanking : Byte{0};
}

Byte& Component(Rgb6& colour, Byte index) {
  return index == 0 ? colour.r : index == 1 ? colour.g : colour.b;
}

}  // namespace

Byte Machine::input_status() const {
  const std::uint64_t frame_start = RetraceTimeNs(retraces_);
  const std::uint64_t frame_ns = RetraceTimeNs(retraces_ + 1) - frame_start;
  return StatusAtPosition((direct_.now_ns - frame_start) * kFramePositions / frame_ns);
}

// A wait for the retrace reads 3DAh until its bit 3 changes. Within one state of bit 3
// the loop's reads are taken in one step up to the first read that would see a value the
// loop has not seen yet in that state, so one that reads on through the horizontal
// blanking's changes of bit 0 goes straight to the retrace's edge.
Byte Machine::read_input_status() {
  RepeatedCall& loop = repeated_;
  if (repeated_call(kInputStatus)) skip_repeated_calls(config_.pace.port_io_ns, input_status_change_ns());
  const Byte value = read_port(kInputStatus);
  if (loop.repeats == 0 || ((value ^ loop.last_status) & kStatusRetrace)) loop.statuses_seen.reset();
  loop.statuses_seen.set(value);
  loop.last_status = value;
  end_repeated_call();
  return value;
}

// The first time after now at which 3DAh reads a value that the loop has not seen; the
// next retrace's start when there is none in this frame, as it is an event anyway.
std::uint64_t Machine::input_status_change_ns() const {
  const std::uint64_t now = direct_.now_ns;
  const std::uint64_t frame_start = RetraceTimeNs(retraces_);
  const std::uint64_t frame_ns = RetraceTimeNs(retraces_ + 1) - frame_start;
  // The first time at position p, where p = floor((t - start) * 44 900 / frame).
  auto time_of = [&](std::uint64_t p) {
    return frame_start + (p * frame_ns + kFramePositions - 1) / kFramePositions;
  };
  const std::bitset<256>& seen = repeated_.statuses_seen;
  if (seen.test(0x00) && seen.test(kStatusBlanking)) return frame_start + frame_ns;  // all the display shows
  // From one boundary to the next: the retrace's end, each displayed line's blanking and
  // its end, the last blank lines.
  for (std::uint64_t p = (now - frame_start) * kFramePositions / frame_ns; p < kFramePositions;) {
    if (!seen.test(StatusAtPosition(p))) return std::max(now, time_of(p));
    const std::uint64_t line_start = p - p % kClocksPerLine;
    const std::uint64_t clock = p % kClocksPerLine;
    const bool displayed = line_start >= kFirstDisplayedLine * kClocksPerLine &&
                           line_start < (kFirstDisplayedLine + kDisplayedLines) * kClocksPerLine;
    if (displayed && clock < kFirstBlankClock) p = line_start + kFirstBlankClock;
    else if (displayed && clock < kFirstBlankClock + kBlankClocks) p = line_start + kFirstBlankClock + kBlankClocks;
    else p = line_start + kClocksPerLine;
  }
  return frame_start + frame_ns;
}

// The two indexes are apart, but a new one of either kind starts again at red.
void Machine::set_dac_write_index(Byte index) {
  dac_.write_index = index;
  dac_.component = 0;
  dac_.read_mode = false;
}

void Machine::set_dac_read_index(Byte index) {
  dac_.read_index = index;
  // deliberate: as on the reference PC, a read index also points the write index past it.
  dac_.write_index = static_cast<Byte>(index + 1u);
  dac_.component = 0;
  dac_.read_mode = true;
}

Byte Machine::read_dac_data() {
  Byte value = Component(palette_[dac_.read_index], dac_.component);
  if (++dac_.component == 3) {
    dac_.component = 0;
    ++dac_.read_index;  // wraps from 255 to 0
  }
  return value;
}

void Machine::write_dac_data(Byte value) {
  // The DAC keeps 6 bits of each value and takes the entry when its blue arrives.
  dac_.written[dac_.component] = value & 0x3Fu;
  if (++dac_.component < 3) return;
  dac_.component = 0;
  palette_[dac_.write_index] = Rgb6{dac_.written[0], dac_.written[1], dac_.written[2]};
  ++direct_.screen_changes;
  ++dac_.write_index;
}

void Machine::write_dac_block(const Byte* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) write_dac_data(values[i]);
}

Byte Machine::in_port(Word port) {
  ++calls_;
  const std::uint64_t time_ns = direct_.now_ns;
  const Byte value = port == kInputStatus ? read_input_status() : read_port(port);
  if (trace_) trace_->on_port(false, port, value, time_ns);
  return value;
}

Byte Machine::read_port(Word port) {
  acted_since_poll_ = true;
  advance_ns(config_.pace.port_io_ns);
  if (port >= kTimerFirst && port <= kTimerLast) return read_timer(static_cast<Byte>(port - kTimerFirst));
  switch (port) {
    case kKeyboardData:
      ++reads_beside_polls_;
      return last_scan_code_;
    case kSpeaker:
      return read_speaker_port();
    case kDacMask:
      return dac_.mask;
    case kDacReadIndex:
      return dac_.read_mode ? Byte{0x03} : Byte{0x00};
    case kDacWriteIndex:
      return dac_.write_index;
    case kDacData:
      return read_dac_data();
    case kFeatureControlRead:
      return 0x00;
    case kMiscOutputRead:
      return misc_output_;
    case kInputStatus:
      return input_status();
    default:
      return 0xFF;
  }
}

void Machine::out_port(Word port, Byte value) {
  ++calls_;
  if (trace_) trace_->on_port(true, port, value, direct_.now_ns);
  acted_since_poll_ = true;
  advance_ns(config_.pace.port_io_ns);
  if (port >= kTimerFirst && port <= kTimerLast) return write_timer(static_cast<Byte>(port - kTimerFirst), value);
  switch (port) {
    case kSpeaker:
      write_speaker_port(value);
      break;
    case kDacMask:
      dac_.mask = value;  // kept and read back; the scan-out shows every entry unmasked
      break;
    case kDacReadIndex:
      set_dac_read_index(value);
      break;
    case kDacWriteIndex:
      set_dac_write_index(value);
      break;
    case kDacData:
      write_dac_data(value);
      break;
    default:
      break;
  }
}

Word Machine::in_port_word(Word port) {
  const Byte low = in_port(port);
  const Byte high = in_port(ToWord(port + 1u));
  return static_cast<Word>(low | (unsigned{high} << 8));
}

void Machine::out_port_word(Word port, Word value) {
  out_port(port, LowByte(value));
  out_port(ToWord(port + 1u), HighByte(value));
}

}  // namespace platform
