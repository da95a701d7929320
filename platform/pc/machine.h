// The emulated PC: the single owner of video memory, the BIOS state, the clock, the
// keyboard buffer, the console and the random generator. The program calls it through
// the thin run-time functions of runtime.h; a host watches it through the Host hooks.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/keys.h"
#include "platform/pc/pace.h"
#include "platform/pc/speaker.h"
#include "platform/pc/timer.h"
#include "platform/direct_access.h"
#include "platform/exit_status.h"
#include "platform/registers.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/types.h"
#include "platform/pc/video_data.h"

namespace platform {

class Machine;

// Where segment:offset lies in the address space: segment * 16 + offset, up to 10FFEFh.
constexpr std::uint32_t LinearAddress(Word segment, Word offset) { return std::uint32_t{segment} * 16u + offset; }

inline constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::size_t kVideoWindowBytes = 65536;
inline constexpr std::size_t kScreenBytes = 64000;
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;

// --- the video modes that the emulated VGA shows
inline constexpr Byte kMode13h = 0x13;    // 320x200, 256 colours, one byte per pixel at A000h
inline constexpr Byte kModeText = 0x03;   // 80x25 colour text at B800h
inline constexpr std::size_t kTextMemoryBytes = 32768;  // B800:0000-7FFF, eight pages
inline constexpr Word kTextPageBytes = 0x1000;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kCharacterHeight = 16;  // scan lines of a text cell
inline constexpr std::size_t kBiosDataBytes = 256;  // 0040:0000-00FF
// The character generator: plane 2 of video memory, one 32-byte slot per code, of which
// the cell's scan lines use the first kCharacterHeight.
inline constexpr std::size_t kCharacterSlotBytes = 32;
using CharacterGenerator = std::array<Byte, 256 * kCharacterSlotBytes>;

// The VGA's vertical refresh: 70.086 Hz. Retrace k falls at k * 10^12 / 70086 ns.
inline constexpr std::uint64_t kRetraceRateMilliHz = 70086;

// The time of day at which runs that must repeat find the BIOS's clock: midnight, so that
// the tick count is the ticks since the run began.
inline constexpr std::uint64_t kFixedTimeOfDayNs = 0;

// Hooks through which a host follows the machine. All are called on the program's thread.
class Host {
 public:
  virtual ~Host() = default;
  // The clock crossed a vertical retrace: the screen and palette as a monitor shows them.
  virtual void on_retrace(Machine&) {}
  // Handles what is due by the machine's time and returns the next time wanted. Called
  // when the clock reaches the time asked for, and after the other hooks.
  virtual std::uint64_t on_time(Machine&) { return kNever; }
  // The program has begun to wait for a key: it keeps polling an empty keyboard.
  virtual void on_key_wait(Machine&) {}
  // Whether on_retrace must see every retrace. A host that does not lets the clock pass
  // retraces unreported, so that a key wait jumps straight to the host's next time.
  virtual bool wants_retraces() const { return true; }
  // The graphics system is about to close.
  virtual void on_graphics_close(Machine&) {}
};

// Follows what the program asks of the PC, for a programmer's trace: every interrupt call,
// every port access and every key taken from the BIOS buffer, at its machine time.
class MachineTrace {
 public:
  virtual ~MachineTrace() = default;
  // `in` as the call went in, `out` as it came back; `time_ns` when it was made.
  virtual void on_interrupt(Byte number, const Registers& in, const Registers& out, std::uint64_t time_ns) = 0;
  virtual void on_port(bool write, Word port, Byte value, std::uint64_t time_ns) = 0;
  virtual void on_key(KeyStroke key, std::uint64_t time_ns) = 0;
  // IRQ 0 taken at `time_ns`; only for a trace whose traces_ticks() is true.
  virtual void on_tick(std::uint64_t /*time_ns*/) {}
  virtual bool traces_ticks() const { return false; }
};

enum class Adapter { Vga, Ega, None };

struct MachineConfig {
  Byte initial_video_mode = kModeText; // the mode the PC is in when the program starts
  Adapter adapter = Adapter::Vga;
  bool graphics_driver_present = true; // the graphics system finds its driver file
  Byte model_byte = 0xFC;              // F000:FFFE; FCh is the AT class, 286 and 386 machines
  bool mouse_driver = false;           // an interrupt 33h driver (for a three-button mouse) is installed
  PaceProfile pace = kSpeedMax;
  std::uint64_t time_of_day_ns = 0;    // the clock's reading at start, seeds the random generator
  // The time of day that the BIOS's tick count (0040:006C) holds at start, in ns since
  // midnight. The random generator's seed does not follow it.
  std::uint64_t bios_time_of_day_ns = kFixedTimeOfDayNs;
  std::string command_line;            // as the PC passes it: the words joined by blanks
  // A key wait's polls are charged in one step up to the next event, with the same result as
  // one by one; false simulates every poll (to compare the two).
  bool jump_key_waits = true;
};

// One interrupt call, as recorded for tests: the registers going in.
struct InterruptCall {
  Byte number = 0;
  Registers in;
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {},
                   std::unique_ptr<ConsoleSink> console = std::make_unique<StringConsoleSink>());
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  const MachineConfig& config() const { return config_; }
  void attach_host(Host* host);

  // --- memory
  // Handing out the writable window counts as a change of the screen (see screen_changes).
  Byte* video_window() {
    ++direct_.screen_changes;
    return video_memory_.data();
  }
  const Byte* video_window() const { return video_memory_.data(); }
  // The program's data area: 64 KiB of conventional memory at segment 2000h, where a
  // program keeps the tables that BIOS services read and fill through ES:DX.
  static constexpr Word kDataSegment = platform::kDataSegment;
  static constexpr std::size_t kDataAreaBytes = 65536;
  // A byte of the PC's address space by segment:offset (linear = segment * 16 + offset):
  // the data area, the A000h window, the text buffer at B800h, the BIOS data area at
  // 0040h (the host-fed shift flags at 0040:0017), the video ROM at C000h and the model
  // byte at F000:FFFE. The rest of the address space reads FFh. Writes reach the data area
  // and the two windows.
  Byte peek(Word segment, Word offset) const;
  void poke(Word segment, Word offset, Byte value);
  // `count` bytes from `offset` on, the offset wrapping within the segment as one by one.
  void poke_block(Word segment, Word offset, const Byte* bytes, std::size_t count);
  // The same by linear address, for what runs on past the end of a segment (a BIOS table).
  Byte peek_linear(std::uint32_t address) const;
  void poke_linear(std::uint32_t address, Byte value);
  // peek() for the program: a look at the BIOS's tick count (0040:006C-0070) is charged as
  // interrupt 1Ah's, so that a loop watching it reaches the next tick.
  Byte read_byte(Word segment, Word offset);

  // --- video BIOS (interrupt 10h) and the adapter's state
  Byte video_mode() const { return video_mode_; }
  const Palette& palette() const { return palette_; }
  struct Cursor {
    Byte row = 0;
    Byte column = 0;
  };
  // The BIOS's cursor of a page (0-7), as kept in the BIOS data area.
  Cursor cursor(Byte page) const;
  Byte active_page() const { return bios_data_[kBdaActivePage]; }

  // --- text mode (03h): its buffer, the character generator, and the registers of the
  // attribute and CRT controllers that decide what the monitor shows. As with
  // video_window(), writable access and register writes count as screen changes.
  Byte* text_memory() {
    ++direct_.screen_changes;
    return text_memory_.data();
  }
  const Byte* text_memory() const { return text_memory_.data(); }
  const CharacterGenerator& character_generator() const { return character_generator_; }
  // Attribute controller registers 00h-14h: 16 palette registers, mode control, overscan,
  // plane enable, horizontal panning, colour select.
  Byte attribute_register(Byte index) const { return attribute_registers_[index % kAttributeRegisters]; }
  void set_attribute_register(Byte index, Byte value) {
    ++direct_.screen_changes;
    attribute_registers_[index % kAttributeRegisters] = value;
  }
  // CRT controller registers 00h-18h (start address, cursor shape and location among them).
  Byte crtc_register(Byte index) const { return crtc_registers_[index % kCrtcRegisters]; }
  static constexpr std::size_t kAttributeRegisters = 0x15;
  static constexpr std::size_t kCrtcRegisters = 0x19;

  // Runs a software interrupt with the registers of `regs` and writes them back.
  void interrupt(Byte number, Registers& regs);
  void record_interrupts(bool on) { recording_interrupts_ = on; }
  void set_trace(MachineTrace* trace);
  const std::vector<InterruptCall>& interrupt_log() const { return interrupt_log_; }
  void clear_interrupt_log() { interrupt_log_.clear(); }

  // --- I/O ports (ports.cpp): the DAC at 3C6h-3C9h, the input status at 3DAh and the
  // keyboard controller's data at 60h. Each access costs the pace's port_io_ns; any other
  // port reads FFh and ignores writes, as an empty ISA bus does.
  Byte in_port(Word port);
  void out_port(Word port, Byte value);
  // A word access is two byte accesses, the low byte at `port` and the high at port + 1,
  // as the 8-bit card's bus splits it: OUT 3C8h with AX sets the index and writes red.
  Word in_port_word(Word port);
  void out_port_word(Word port, Word value);
  // What 3DAh reads at the current machine time (bit 3 retrace, bit 0 blanking), free.
  Byte input_status() const;

  // --- the timer (ports 40h-43h), the speaker (port 61h) and the BIOS's clock: IRQ 0 and
  // interrupts 08h, 1Ch and 1Ah (timer_bios.cpp). While the BIOS's own handlers are in
  // place the ticks are counted from machine time when read; a program's handler makes
  // each IRQ 0 an event, taken at the program's first call into the PC at or after it.
  const IntervalTimer& timer() const { return timer_; }
  // The tick count at 0040:006C and the midnight flag at 0040:0070, as they stand now.
  struct BiosClock {
    std::uint32_t ticks = 0;
    bool midnight = false;
  };
  BiosClock bios_clock() const;
  // The handler of interrupt 08h or 1Ch: the BIOS's own until a program sets its own.
  // Any other number ends the program with a run-time error.
  InterruptHandler vector(Byte number);
  void set_vector(Byte number, InterruptHandler handler);
  // What the BIOS's handler of interrupt 08h does: counts the tick, then calls 1Ch's.
  void bios_timer_tick();
  // A timer handler runs, called by IRQ 0 between two of the program's calls.
  bool in_timer_handler() const { return in_timer_handler_; }
  // What drives the speaker now.
  SpeakerState speaker() const;
  // While on, every change of what drives the speaker is kept for take_speaker_changes().
  void listen_to_speaker(bool on);
  // Moves the changes kept since the last call, in time order, to the end of `into`.
  void take_speaker_changes(std::vector<SpeakerState>& into);

  // --- clock
  std::uint64_t now_ns() const { return direct_.now_ns; }
  // Retraces passed so far; the one that on_retrace reports fell at RetraceTimeNs(retraces()).
  std::uint64_t retraces() const { return retraces_; }
  void advance_ns(std::uint64_t ns) {
    direct_.now_ns += ns;
    if (direct_.now_ns >= direct_.next_event_ns) service_events();
  }
  void wait_ms(Word ms);
  // What direct video memory access works on (runtime.h charges it inline).
  detail::DirectAccess& direct_access() { return direct_; }
  // Asks the program to end at once with kExitStopped. Safe from a signal handler or
  // another thread; the program's thread acts on it at its next clock event or poll.
  void request_stop() { stop_requested_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const { return stop_requested_.load(std::memory_order_relaxed); }

  // Counts what may have changed the screen since the machine was made: writable access to
  // video memory and charges for writes to it, video BIOS calls, DAC entries, console output
  // and the mouse driver's drawing and taking away of its pointer.
  // While it stands still the screen's contents do too, so a retrace can skip comparing them.
  std::uint64_t screen_changes() const { return direct_.screen_changes; }

  // --- keyboard
  static constexpr std::size_t kKeyBufferCapacity = 15;  // the BIOS's 16-word ring holds 15
  // A key typed at once, pressed and let go (a scripted key): the keyboard's last code is
  // its break code, and its word goes into the BIOS buffer; false (and the word dropped)
  // when the buffer is full.
  bool press_key(KeyStroke key);
  // Puts a word into the BIOS buffer alone (a live key, whose make and break codes come
  // through set_key_held); false when the buffer is full.
  bool buffer_key(KeyStroke key);
  void press_ctrl_break();
  std::size_t keys_buffered() const { return key_count_; }
  bool key_waiting();  // a poll: costs time
  Byte next_key();     // waits for a key
  int key_waits() const { return key_waits_; }
  std::uint64_t key_polls() const { return key_polls_; }  // polls charged so far
  std::uint64_t calls() const { return calls_; }          // the program's calls into the machine
  // Grows at every read of the keyboard by the program: a poll of the buffer (KeyWaiting,
  // NextKey), NextKey's second code of an extended key, an interrupt 16h call, a read of
  // port 60h. A program that keeps reading the keyboard without waiting for a key gets its
  // untimed scripted keys all the same (key_script.h).
  std::uint64_t keyboard_reads() const { return key_polls_ + reads_beside_polls_; }
  // The program is in a key wait: it has polled an empty keyboard long enough, and done
  // nothing else since.
  bool in_key_wait() const;

  // --- random generator
  Word random_below(Word n);
  void seed_random();
  void set_random_seed(std::uint64_t seed) { random_state_ = seed; }

  // --- console
  void console_write(std::string_view text);
  void console_new_line();
  bool console_failed() const { return !console_error_.empty(); }
  // Output that cannot work from the start (a closed standard output): every write fails.
  void set_console_broken(std::string reason) { console_error_ = std::move(reason); }

  // --- mouse driver (interrupt 33h, mouse_driver.cpp)
  // The pointer shows while the driver's 16-bit hide count is 0: a hide raises it (and
  // wraps), a show lowers it down to 0.
  bool mouse_pointer_shown() const { return config_.mouse_driver && mouse_.hide_count == 0; }
  Word mouse_hide_count() const { return mouse_.hide_count; }
  // Whether a host shows its own pointer over the picture: while the driver's shows and is
  // not drawn into video memory, which it is in mode 13h only.
  bool host_pointer_wanted() const { return mouse_pointer_shown() && video_mode_ != kMode13h; }

  // --- input that the hosts feed: the pointer and the keyboard's live state
  // The host's pointer over the displayed picture, in that picture's pixels (x across
  // `picture_width`, y down `picture_height`), and its buttons (bit 0 left, 1 right, 2 middle).
  struct MouseInput {
    int x = 0;
    int y = 0;
    int picture_width = kScreenWidth;
    int picture_height = kScreenHeight;
    Word buttons = 0;
    friend bool operator==(const MouseInput&, const MouseInput&) = default;
  };
  // Hands the host's pointer over. The driver follows it at once, as its interrupt handler
  // follows the mouse (mouse_driver.cpp), so call it on the program's thread, as the hooks are.
  void set_mouse_input(const MouseInput& input);
  const MouseInput& mouse_input() const { return mouse_input_; }
  // Keys held down now, by scan code, and the BIOS shift flags (the byte at 0040:0017:
  // bit 0 right shift, 1 left shift, 2 ctrl, 3 alt, 4 scroll lock, 5 num lock, 6 caps lock).
  void set_key_held(Byte scan, bool held) {
    keys_held_[scan & 0x7Fu] = held;
    last_scan_code_ = static_cast<Byte>((scan & 0x7Fu) | (held ? 0u : 0x80u));
  }
  bool key_held(Byte scan) const { return keys_held_[scan & 0x7Fu]; }
  Byte last_scan_code() const { return last_scan_code_; }  // what port 60h reads
  void set_shift_flags(Byte flags) { shift_flags_ = flags; }
  Byte shift_flags() const { return shift_flags_; }

  // --- graphics system
  void init_graph(SignedWord& driver, SignedWord& mode, std::string_view path);
  void close_graph();
  void detect_graph(SignedWord& driver, SignedWord& mode) const;
  bool graphics_open() const { return graphics_open_; }
  SignedWord graph_result() const { return graph_result_; }

  // --- the program
  const std::string& command_line() const { return config_.command_line; }
  [[noreturn]] void end_program(int code, std::string message = {});
  // The run-time's start-up rule: keep a text mode, otherwise enter 80x25 colour text.
  void start_keyboard_and_console();

 private:
  friend void detail::ServiceDueEvents();
  void service_events();
  void schedule_next_event();
  bool host_wants_retraces() const { return host_ && host_->wants_retraces(); }
  void service_until(std::uint64_t ns);
  void poll_until_next_event();
  void check_ctrl_break();
  void dispatch_interrupt(Byte number, Registers& regs);
  void video_bios(Registers& regs);
  void set_video_mode(Byte al);
  void enter_mode(Byte mode, bool clear);

  // The BIOS data area: its fields, and the cursors and page kept there.
  static constexpr Byte kBdaVideoMode = 0x49;
  static constexpr Byte kBdaColumns = 0x4A;
  static constexpr Byte kBdaPageBytes = 0x4C;
  static constexpr Byte kBdaPageOffset = 0x4E;
  static constexpr Byte kBdaCursors = 0x50;
  static constexpr Byte kBdaCursorShape = 0x60;
  static constexpr Byte kBdaActivePage = 0x62;
  static constexpr Byte kBdaVideoFlags = 0x87;
  Word bda_word(Byte offset) const;
  void set_bda_word(Byte offset, Word value);
  void set_cursor(Byte page, Byte row, Byte column);

  // The text mode (text_mode.cpp).
  void enter_text_mode(bool clear);
  void set_blink(bool blink);
  void set_cursor_shape(Word shape);
  void select_page(Byte page);
  void place_hardware_cursor();
  Byte text_byte(Word offset) const;
  void set_text_byte(Word offset, Byte value);
  void text_put_character(Byte page, Byte row, Byte column, Byte character);
  void text_write_cells(Byte page, Byte character, const Byte* attribute, Word count);
  void text_scroll_window(Byte page, Byte top, Byte left, Byte bottom, Byte right, Byte lines, Byte attribute,
                          bool up);
  void text_scroll(const Registers& regs, bool up);
  void text_scroll_page(Byte page);
  void text_read_cell(Registers& regs) const;

  // Mode 13h and the teletype of both modes (video_bios.cpp).
  void draw_glyph_13h(std::uint32_t row, std::uint32_t column, Byte character, Byte colour);
  void write_char_13h(Byte character, Byte colour, Word count);
  void read_char_13h(Registers& regs) const;
  void scroll_13h(Byte top, Byte left, Byte bottom, Byte right, Byte lines, Byte fill, bool up);
  void teletype(Byte character, Byte colour_13h);
  void console_to_screen(std::string_view text);
  void dac_bios(Registers& regs);
  void font_information(Registers& regs) const;
  void keyboard_bios(Registers& regs);
  void mouse_driver(Registers& regs);
  void follow_mouse(const MouseInput* from, const MouseInput& to);
  void reset_mouse_for_mode();
  Word reported_mouse_x(int x) const;
  void place_pointer();
  void draw_pointer(int left, int top);
  void restore_under_pointer();
  void clock_bios(Registers& regs);
  void start_bios_clock();
  bool ticks_are_events() const;
  void settle_bios_clock();
  void schedule_ticks();
  void take_tick();
  void write_timer(Byte port, Byte value);
  Byte read_timer(Byte port);
  void write_speaker_port(Byte value);
  Byte read_speaker_port() const;
  void note_speaker_change();
  std::uint64_t timer_clock() const { return TimerClocksBy(direct_.now_ns); }
  void reset_poll_streak() { direct_.poll_streak = 0; }
  bool poll_keyboard();
  KeyStroke take_key();
  Byte read_port(Word port);
  Byte read_input_status();
  // The DAC's port interface (ports.cpp), which the BIOS's palette services drive too.
  void set_dac_write_index(Byte index);  // OUT 3C8h
  void set_dac_read_index(Byte index);   // OUT 3C7h
  void write_dac_data(Byte value);       // OUT 3C9h
  void write_dac_block(const Byte* values, std::size_t count);  // OUT 3C9h, `count` times
  Byte read_dac_data();                  // IN 3C9h

  MachineConfig config_;
  Host* host_ = nullptr;

  std::array<Byte, kVideoWindowBytes> video_memory_{};
  std::array<Byte, kDataAreaBytes> data_area_{};
  Palette palette_{};
  // The DAC's port interface: an index for writing and one for reading, the component
  // (0 red, 1 green, 2 blue) that the next data access takes, and the colour being written.
  struct DacPorts {
    Byte write_index = 0;
    Byte read_index = 0;
    Byte component = 0;
    bool read_mode = false;  // 3C7h was written last: the state register reads 3
    std::array<Byte, 3> written{};
    Byte mask = 0xFF;
  };
  DacPorts dac_;
  Byte misc_output_ = 0x67;  // the miscellaneous output register, as the mode set programs it
  Byte video_mode_ = kModeText;
  std::array<Byte, kTextMemoryBytes> text_memory_{};
  CharacterGenerator character_generator_{};
  std::array<Byte, kAttributeRegisters> attribute_registers_{};
  std::array<Byte, kCrtcRegisters> crtc_registers_{};
  std::array<Byte, kBiosDataBytes> bios_data_{};

  bool recording_interrupts_ = false;
  std::vector<InterruptCall> interrupt_log_;
  MachineTrace* trace_ = nullptr;

  // The clock, the screen's change count, the poll streak and the window, where runtime.h
  // reaches them inline.
  detail::DirectAccess direct_;
  std::uint64_t retraces_ = 0;         // retraces passed so far
  std::uint64_t host_wake_ns_ = kNever;
  std::atomic<bool> stop_requested_{false};

  std::array<KeyStroke, kKeyBufferCapacity> key_ring_{};
  std::size_t key_head_ = 0;
  std::size_t key_count_ = 0;
  bool scan_code_pending_ = false;  // NextKey gave the 0 of an extended key
  Byte pending_scan_ = 0;
  bool ctrl_break_ = false;
  int key_waits_ = 0;
  Byte last_scan_code_ = 0;  // as port 60h latches it: make, or break with bit 7
  bool acted_since_poll_ = false;  // a port access or a non-keyboard service since the last poll
  std::uint64_t key_polls_ = 0;
  std::uint64_t reads_beside_polls_ = 0;  // keyboard reads that are not polls of the buffer
  // The program's calls into the machine, counted so that a loop that makes one call over
  // and over with nothing else between (a wait for the retrace, the tick or the mouse) can
  // be told from one that does more between its calls.
  std::uint64_t calls_ = 0;
  struct RepeatedCall {
    std::uint32_t call = 0;  // which call: see repeated_call()
    int repeats = 0;         // in a row, with nothing else between
    std::uint64_t after_ns = kNever;
    std::uint64_t after_calls = 0;
    std::uint64_t after_changes = 0;
    std::bitset<256> statuses_seen;  // 3DAh's values read since its bit 3 last changed
    Byte last_status = 0;
  };
  RepeatedCall repeated_;
  bool repeated_call(std::uint32_t call);
  void end_repeated_call();
  void skip_repeated_calls(std::uint64_t charge_ns, std::uint64_t stop_ns);
  std::uint64_t input_status_change_ns() const;
  std::uint64_t next_bios_tick_ns(std::uint64_t after_ns) const;

  std::uint64_t random_state_ = 0;

  std::unique_ptr<ConsoleSink> console_;
  std::string console_error_;

  // The driver's pointer in its virtual screen, and its limits, held as the driver's
  // signed 16-bit numbers. The virtual screen is 640 wide, and as high as the mode of the
  // last reset or mode set has lines (200, or 350 and 480 in modes 10h and 12h).
  struct MouseButtonEvents {
    Word count = 0;  // presses (or releases) since the program last asked
    int x = 0;       // where the pointer was at the last one
    int y = 0;
  };
  struct MouseState {
    int height = 200;
    int x = 320;
    int y = 100;
    int min_x = 0, max_x = 639;
    int min_y = 0, max_y = 199;
    Word hide_count = 1;  // hidden after a reset
    std::array<MouseButtonEvents, 3> presses{};
    std::array<MouseButtonEvents, 3> releases{};
    Word mickeys_x = 0;  // motion since AX=000Bh last read it, signed 16-bit
    Word mickeys_y = 0;
  };
  MouseState mouse_;
  MouseInput mouse_input_;
  bool mouse_input_given_ = false;  // the host has reported its pointer at least once
  // The pointer as the driver drew it into video memory in mode 13h: its hot spot's pixel,
  // and the bytes it covers (16x16, row by row) to put back when it hides or moves.
  struct DrawnPointer {
    bool drawn = false;
    int left = 0;
    int top = 0;
    std::array<Byte, 256> under{};
  };
  DrawnPointer pointer_;
  std::array<bool, 128> keys_held_{};
  Byte shift_flags_ = 0;

  bool graphics_open_ = false;
  Byte remembered_mode_ = kModeText;
  SignedWord graph_result_ = 0;

  IntervalTimer timer_;
  Byte speaker_port_ = 0;  // port 61h's bits 0-3 as last written
  std::uint32_t tick_count_ = 0;  // 0040:006C as last counted
  bool midnight_ = false;         // 0040:0070
  // Channel 0's rising edges up to this pulse are counted (the BIOS's handlers alone) or
  // taken (as events), and `ticks_owed_` more came due under its previous programming.
  std::uint64_t ticks_counted_clock_ = 0;
  std::uint64_t ticks_owed_ = 0;
  std::uint64_t next_tick_ns_ = kNever;  // the next IRQ 0, when ticks are events
  InterruptHandler timer_vector_ = nullptr;      // 08h
  InterruptHandler user_tick_vector_ = nullptr;  // 1Ch
  bool in_timer_handler_ = false;
  int interrupted_poll_streak_ = 0;  // the program's poll streak while a handler runs
  bool listening_to_speaker_ = false;
  std::vector<SpeakerState> speaker_changes_;
};

// Retrace number k falls at this machine time.
// Whole seconds and the rest apart, so that the product cannot overflow.
constexpr std::uint64_t RetraceTimeNs(std::uint64_t k) {
  return k / kRetraceRateMilliHz * 1'000'000'000'000ull +
         k % kRetraceRateMilliHz * 1'000'000'000'000ull / kRetraceRateMilliHz;
}

// How many retraces have fallen by machine time `ns`: the largest k with RetraceTimeNs(k) <= ns.
constexpr std::uint64_t RetracesBy(std::uint64_t ns) {
  constexpr std::uint64_t kNsPer1000S = 1'000'000'000'000ull;
  std::uint64_t k = ns / kNsPer1000S * kRetraceRateMilliHz + ns % kNsPer1000S * kRetraceRateMilliHz / kNsPer1000S;
  while (RetraceTimeNs(k + 1) <= ns) ++k;  // at most once: RetraceTimeNs rounds down
  return k;
}

// The machine that the run-time functions act on. A front end sets it before it starts
// the program; tests set one per test with MachineScope. When none is set, the call ends
// the process with a message on standard error and exit status 1.
Machine& CurrentMachine();
// Makes `machine` the current one (null: none).
void SetCurrentMachine(Machine* machine);
// The current machine, or null when none runs.
Machine* CurrentMachineOrNull();

// Makes a machine current for as long as it lives, then puts the previous one back.
class MachineScope {
 public:
  explicit MachineScope(Machine& machine) : previous_(CurrentMachineOrNull()) { SetCurrentMachine(&machine); }
  ~MachineScope() { SetCurrentMachine(previous_); }
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace platform
