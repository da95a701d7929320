// Scripted keys for runs without a keyboard: presses at given machine times, presses
// given when the program next waits for a key, or a key at every wait ("auto").
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/pc/machine.h"

namespace platform {

struct ScriptedKey {
  KeyStroke key;
  bool ctrl_break = false;
  std::optional<std::uint64_t> at_ns;  // none: pressed at the program's next key wait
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

// Items are separated by commas or blanks:
//   KEY          pressed when the program next waits for a key
//   KEY*N        N such presses, one per wait
//   KEY@TIME     pressed at machine time TIME ("1500ms", "2s", "0.5s")
//   auto         a Space at every wait that no other key serves, a second after it began
//   move@TIME:X,Y     the mouse pointer to pixel (X, Y) at TIME
//   click@TIME:X,Y    there, the left button pressed at TIME and let go kClickHoldNs later
//   press@TIME:X,Y    there, the left button pressed (held until a release)
//   release@TIME:X,Y  there, the left button let go
// KEY is a letter, a digit, or a name: Enter, Esc, Space, Tab, Backspace, F1-F12, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, Ctrl-Break. Names ignore case. A script of
// more than kMaxScriptedKeys presses is refused.
std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error);

// The latest machine time a script may name: 10^9 s, about 31.7 years. Far beyond any run,
// and far below where nanoseconds overflow 64 bits, whatever a wait adds to it.
inline constexpr std::uint64_t kLatestScriptTimeNs = 1'000'000'000ull * 1'000'000'000ull;

// "1500ms", "2s", "0.25s" as nanoseconds; none for anything else or beyond kLatestScriptTimeNs.
std::optional<std::uint64_t> ParseDuration(std::string_view text);

// A script's keys on the machine's clock, for any host: the timed keys at their time, the
// keys at waits one per wait, and the auto key a second into each wait that nothing else
// answers by then.
class KeyFeed {
 public:
  explicit KeyFeed(const KeyScript& script);

  // Presses what is due by the machine's time; returns the time of the next key, or kNever.
  std::uint64_t on_time(Machine& machine);
  // The program has begun to wait: presses the next key at a wait, or books the auto key.
  // False when the script has nothing for this wait.
  bool on_key_wait(Machine& machine);
  // Presses `key` now: Ctrl-Break, or the key's word (dropped when the buffer is full).
  void press(Machine& machine, const ScriptedKey& key);
  // A key from the user's keyboard, which answers the wait as a scripted one does: its word
  // goes into the buffer alone, since its make and break codes come as it is held.
  void press_live(Machine& machine, const ScriptedKey& key);
  // Nothing more will ever be pressed: no keys or mouse events left and no auto.
  bool exhausted() const { return at_wait_.empty() && timed_.empty() && mouse_.empty() && !auto_keys_; }

 private:
  struct AutoKey {
    std::uint64_t at_ns;
    int key_wait;  // the machine's count of waits when it was booked
  };

  std::deque<ScriptedKey> at_wait_;  // in order
  std::vector<ScriptedKey> timed_;   // earliest last
  std::vector<ScriptedMouse> mouse_;  // earliest last
  bool auto_keys_ = false;
  std::optional<AutoKey> auto_key_;  // dropped when any key is pressed before it
};

}  // namespace platform
