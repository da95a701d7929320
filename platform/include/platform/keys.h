// Keys as the BIOS keyboard buffer holds them: a character code and a scan code.
#pragma once

#include <optional>
#include <string_view>

#include "platform/types.h"

namespace platform {

struct KeyStroke {
  Byte character = 0;  // 0 for a key without a character code (function, cursor keys)
  Byte scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// What a named key puts into the buffer: "a", "Z", "7", "Enter", "Esc", "F1", "Up", ...
// Ctrl-Break has no buffer word of its own and is not found here.
std::optional<KeyStroke> KeyByName(std::string_view name);

}  // namespace platform
