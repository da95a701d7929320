// The browser's keyboard: a key by its position, as KeyboardEvent.code names it ("KeyA",
// "ArrowUp", "Numpad7"), as the USB HID usage that the host-key table takes.
#pragma once

#include <string_view>

namespace platform {

// The usage of the key that `code` names; 0 for a code that names no key of a PC keyboard.
int KeyUsageOfCode(std::string_view code);

}  // namespace platform
