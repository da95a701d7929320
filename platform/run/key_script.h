// Scripted keys for runs without a keyboard: presses at given machine times, presses
// given when the program next waits for a key, or a key at every wait ("auto").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/pc/machine.h"
#include "platform/run/key_table.h"

namespace platform {

// One key of a script. Its time is one of three: a machine time (at_ns), a time after the
// previous scripted event (after_ns), or neither: the program's next key wait, or a key gap
// after the previous event while the program keeps reading the keyboard.
struct ScriptedKey {
  KeyStroke key;  // its word without modifiers; {0, 0} for a key without one (Shift)
  bool ctrl_break = false;
  std::optional<std::uint64_t> at_ns;     // pressed at this machine time
  std::optional<std::uint64_t> after_ns{};  // pressed this long after the previous scripted event
  // Held down this long, the keyboard repeating it; 0: typed, pressed and let go at once.
  std::uint64_t hold_ns = 0;
  // Its place on the keyboard (key_table.h), which gives its make code and its word under
  // held modifiers; 0 for a key known by its word alone.
  int usage = 0;
  // The previous scripted event when it is a mouse event: its index in KeyScript::mouse
  // (the press of a click). None: the key before this one, or the start of the run.
  std::optional<std::size_t> after_mouse{};
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// The mouse at a machine time: the pointer goes to (x, y) of the 320x200 picture and the
// left button goes down, up, or stays as it is.
struct ScriptedMouse {
  enum class Button { Keep, Down, Up };
  std::uint64_t at_ns = 0;
  int x = 0;
  int y = 0;
  Button left = Button::Keep;
  friend bool operator==(const ScriptedMouse&, const ScriptedMouse&) = default;
};

// How long a scripted click holds the button: seven frames, long enough for a program
// that reads the mouse once a frame.
inline constexpr std::uint64_t kClickHoldNs = 100'000'000;

struct KeyScript {
  std::vector<ScriptedKey> keys;
  bool auto_keys = false;  // press a key at every wait, after kAutoKeyDelayNs
  std::vector<ScriptedMouse> mouse;  // in the order given
  friend bool operator==(const KeyScript&, const KeyScript&) = default;
};

inline constexpr std::uint64_t kAutoKeyDelayNs = 1'000'000'000;
// The most presses a script may ask for, repeats included, so that a short argument can
// never grow into an unbounded list.
inline constexpr std::size_t kMaxScriptedKeys = 100'000;

// An untimed key goes to a program that keeps reading the keyboard without waiting for a
// key this long after the previous scripted event (--key-gap).
inline constexpr std::uint64_t kDefaultKeyGapNs = 250'000'000;
// A program keeps reading the keyboard while it reads it at least once in every slice of
// this much machine time, the slices counted from the previous scripted event: each slice
// up to the gap's end, and the one the gap ends in, by the time the key is pressed.
inline constexpr std::uint64_t kKeyReadSliceNs = 50'000'000;
// The AT keyboard's auto-repeat as it is after a reset: the first repeat 500 ms after the
// make code, then one every (8 + 3) * 2 * 4.17 ms, 10.9 a second.
inline constexpr std::uint64_t kTypematicDelayNs = 500'000'000;
inline constexpr std::uint64_t kTypematicPeriodNs = 91'740'000;

// Items are separated by commas or blanks:
//   KEY          pressed at the program's next key wait, or, when the program keeps reading
//                the keyboard without waiting, a key gap after the previous scripted event
//   KEY*N        N such presses, one after the other
//   KEY@TIME     pressed at machine time TIME ("1500ms", "2s", "0.5s")
//   KEY+TIME     pressed TIME after the previous scripted event
//   KEY.../HOLD  any of these held down for HOLD: its make code, the keyboard's repeats
//                (its make code and its word again), its break code at the end
//   auto         a Space at every wait that no other key serves, a second after it began
//   move@TIME:X,Y     the mouse pointer to pixel (X, Y) at TIME
//   click@TIME:X,Y    there, the left button pressed at TIME and let go kClickHoldNs later
//   press@TIME:X,Y    there, the left button pressed (held until a release)
//   release@TIME:X,Y  there, the left button let go
// The previous scripted event of an item is the item before it in the script (a key, the
// press of a held key, a mouse event), at its machine time: the time the script gives it,
// or for an untimed key the time it was pressed; the start of the run for the first item.
// KEY is a letter, a digit, or a name: Enter, Esc, Space, Tab, Backspace, F1-F12, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, Ctrl-Break, and the modifiers Shift (the
// left one), RShift, Ctrl and Alt, which change the words of the keys pressed while they
// are held. Names ignore case. A script of more than kMaxScriptedKeys presses is refused.
std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error);

// The latest machine time a script may name: 10^9 s, about 31.7 years. Far beyond any run,
// and far below where nanoseconds overflow 64 bits, whatever a wait adds to it. A time after
// a previous event goes no later than this either.
inline constexpr std::uint64_t kLatestScriptTimeNs = 1'000'000'000ull * 1'000'000'000ull;

// "1500ms", "2s", "0.25s" as nanoseconds; none for anything else or beyond kLatestScriptTimeNs.
std::optional<std::uint64_t> ParseDuration(std::string_view text);

// A script's keys on the machine's clock, for any host: timed keys at their time, untimed
// keys one per wait (or after the key gap to a program that keeps reading), held keys
// with their repeats and their end, the mouse events, and the auto key a second into each
// wait that nothing else answers by then.
class KeyFeed {
 public:
  explicit KeyFeed(const KeyScript& script, std::uint64_t key_gap_ns = kDefaultKeyGapNs);

  // Presses what is due by the machine's time; returns the time it next wants, or kNever.
  std::uint64_t on_time(Machine& machine);
  // The program has begun to wait: presses the next untimed key, or books the auto key.
  // False when the script has nothing for this wait.
  bool on_key_wait(Machine& machine);
  // Types `key` now: Ctrl-Break, or the key's word (dropped when the buffer is full) with
  // port 60h showing its break code.
  void press(Machine& machine, const ScriptedKey& key);
  // A key from the user's keyboard, which answers the wait as a scripted one does: its word
  // goes into the buffer alone, since its make and break codes come as it is held.
  void press_live(Machine& machine, const ScriptedKey& key);
  // Nothing more will ever be pressed: no keys or mouse events left, none held, no auto.
  bool exhausted() const;
  // Something of the script is due at a time of its own: a timed key, a held key's repeat
  // or end, a mouse event, a booked auto key. Untimed keys wait for the program instead.
  bool has_timed_events() const;
  // Untimed keys are still to come: they wait for a key wait, or a program that keeps reading.
  bool has_untimed_keys() const { return !at_wait_.empty(); }
  // The machine time of the script's latest event so far (a press, the end of a hold, a
  // mouse event); 0 before the first.
  std::uint64_t last_event_ns() const { return last_event_ns_; }
  // The BIOS shift flags of the modifiers that the script holds down now.
  Byte held_shift_flags() const { return held_flags_; }

 private:
  struct Due {
    std::uint64_t at_ns;
    std::size_t index;  // in keys_
  };
  struct HeldKey {
    std::uint64_t release_ns;
    std::size_t order;  // how many holds began before it
    std::size_t index;  // in keys_
    Byte make;
  };
  // The held key that ends first on top; of equal ends, the one that went down first.
  struct EndsLater {
    bool operator()(const HeldKey& a, const HeldKey& b) const {
      return a.release_ns != b.release_ns ? a.release_ns > b.release_ns : a.order > b.order;
    }
  };
  // Watches whether the program keeps reading the keyboard, for the next untimed key.
  struct ReadWatch {
    std::size_t index;             // the untimed key it is for
    std::uint64_t steady_since_ns;  // the slices since then each had a read
    std::uint64_t slice_end_ns;
    std::uint64_t reads_at_slice_start;
  };
  struct AutoKey {
    std::uint64_t at_ns;
    int key_wait;  // the machine's count of waits when it was booked
  };

  void push_due(std::uint64_t at_ns, std::size_t index);
  Due pop_due();
  // When the event before keys_[index] happened, if it has.
  std::optional<std::uint64_t> previous_event_ns(std::size_t index) const;
  // keys_[index] was pressed at `at_ns`: the key after it may now have a time.
  void happened(std::size_t index, std::uint64_t at_ns);
  // Presses keys_[index], typed or held, as the script's event at `at_ns`.
  void press_script_key(Machine& machine, std::size_t index, std::uint64_t at_ns);
  // The key's word into the buffer: its own, or the BIOS's with the held modifiers. A
  // repeat (not `first`) gives no Ctrl-Break.
  void give_word(Machine& machine, const ScriptedKey& key, bool first);
  void repeat(Machine& machine, std::uint64_t now);
  // Lets go of the held key that ends first.
  void release(Machine& machine);
  ShiftState held_modifiers() const;
  void set_held_flags(Machine& machine);
  // The untimed key that the watch is for is due: the gap has passed, the program reading
  // the keyboard in every slice of it.
  bool gap_passed(const Machine& machine) const;
  bool press_after_gap(Machine& machine);
  void watch_reads(const Machine& machine);

  std::vector<ScriptedKey> keys_;  // the script's keys, in its order
  std::vector<std::optional<std::uint64_t>> pressed_ns_;  // when each was pressed
  std::vector<std::uint64_t> mouse_times_;  // of the script's mouse events, in its order
  std::vector<Due> timed_;  // a heap, the earliest (then the first in the script) on top
  std::deque<std::size_t> at_wait_;  // the untimed keys still to press, in order
  std::uint64_t key_gap_ns_;
  std::optional<ReadWatch> watch_;
  std::priority_queue<HeldKey, std::vector<HeldKey>, EndsLater> held_;
  std::size_t holds_begun_ = 0;
  std::array<std::size_t, 256> holds_by_make_{};  // of the keys in held_
  std::map<int, std::size_t> holds_by_modifier_;  // of the modifiers in held_, by usage
  std::optional<HeldKey> repeating_;  // the last key made, which repeats while held
  std::uint64_t next_repeat_ns_ = kNever;
  Byte held_flags_ = 0;
  std::uint64_t last_event_ns_ = 0;
  std::vector<ScriptedMouse> mouse_;  // earliest last
  bool auto_keys_ = false;
  std::optional<AutoKey> auto_key_;  // dropped when any key is pressed before it
};

}  // namespace platform
