/// @file
/// Keys as the BIOS keyboard buffer holds them: a character code and a scan code.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/types.h"

namespace platform {

/// One word of the BIOS keyboard buffer.
struct KeyStroke {
  Byte character = 0;  ///< 0 for a key without a character code (function, cursor keys)
  Byte scan = 0;       ///< the key's place on the keyboard
  /// Equal when both codes are.
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

/// The Space bar: the key that a key script's "auto" presses.
inline constexpr KeyStroke kSpaceKey{0x20, 0x39};

/// Scan codes of the letters a to z (US layout).
inline constexpr std::array<Byte, 26> kLetterScans{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

/// What a named key puts into the buffer: "a", "Z", "7", "Enter", "Esc", "F1", "Up", ...
/// Ctrl-Break has no buffer word of its own and is not found here.
std::optional<KeyStroke> KeyByName(std::string_view name);

}  // namespace platform
