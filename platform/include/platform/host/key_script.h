// Scripted keys for runs without a keyboard: presses at given machine times, presses
// given when the program next waits for a key, or a key at every wait ("auto").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

struct ScriptedKey {
  KeyStroke key;
  bool ctrl_break = false;
  std::optional<std::uint64_t> at_ns;  // none: pressed at the program's next key wait
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

struct KeyScript {
  std::vector<ScriptedKey> keys;
  bool auto_keys = false;  // press a key at every wait, after kAutoKeyDelayNs
  friend bool operator==(const KeyScript&, const KeyScript&) = default;
};

inline constexpr std::uint64_t kAutoKeyDelayNs = 1'000'000'000;

// Items are separated by commas or blanks:
//   KEY          pressed when the program next waits for a key
//   KEY*N        N such presses, one per wait
//   KEY@TIME     pressed at machine time TIME ("1500ms", "2s", "0.5s")
//   auto         a Space at every wait that no other key serves, a second after it began
// KEY is a letter, a digit, or a name: Enter, Esc, Space, Tab, Backspace, F1-F12, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, Ctrl-Break. Names ignore case.
std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error);

// "1500ms", "2s", "0.25s" as nanoseconds.
std::optional<std::uint64_t> ParseDuration(std::string_view text);

}  // namespace platform
