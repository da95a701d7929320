// The front ends' keyboard as the PC's, one table for the window and the web page: a key
// by its position (a USB HID keyboard usage, the numbering that SDL's scancodes follow, or
// the browser's KeyboardEvent.code) with the state of the modifiers becomes the word that
// the BIOS puts into its buffer, the make code that the keyboard sends, Ctrl-Break, or one
// of the front end's own hotkeys; the modifiers and locks become the BIOS shift flags.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc/keys.h"

namespace platform {

// The key positions that the mapping names; every other usage is looked up by number.
namespace key_usage {
inline constexpr int kA = 0x04;  // the letters run to Z at 0x1D
inline constexpr int kC = 0x06;
inline constexpr int k1 = 0x1E;  // the digits run 1 to 9, then 0 at 0x27
inline constexpr int k0 = 0x27;
inline constexpr int kEnter = 0x28;
inline constexpr int kEscape = 0x29;
inline constexpr int kBackspace = 0x2A;
inline constexpr int kTab = 0x2B;
inline constexpr int kSpace = 0x2C;
inline constexpr int kMinus = 0x2D;
inline constexpr int kSlash = 0x38;
inline constexpr int kF1 = 0x3A;  // F1 to F12 run to 0x45
inline constexpr int kF5 = 0x3E;
inline constexpr int kF8 = 0x41;
inline constexpr int kF12 = 0x45;
inline constexpr int kPause = 0x48;
inline constexpr int kHome = 0x4A;
inline constexpr int kDelete = 0x4C;
inline constexpr int kRight = 0x4F;
inline constexpr int kUp = 0x52;
inline constexpr int kKeypadEnter = 0x58;
inline constexpr int kKeypad7 = 0x5F;
inline constexpr int kKeypad5 = 0x5D;
inline constexpr int kLeftCtrl = 0xE0;
inline constexpr int kLeftShift = 0xE1;
inline constexpr int kLeftAlt = 0xE2;
inline constexpr int kRightCtrl = 0xE4;
inline constexpr int kRightShift = 0xE5;
inline constexpr int kRightAlt = 0xE6;
}  // namespace key_usage

// What the BIOS word of a key depends on.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// The modifier keys held and the locks on, as a front end's keyboard reports them.
struct ShiftState {
  bool left_shift = false;
  bool right_shift = false;
  bool ctrl = false;
  bool alt = false;
  bool scroll_lock = false;
  bool num_lock = false;
  bool caps_lock = false;
  friend bool operator==(const ShiftState&, const ShiftState&) = default;
};

// The byte at 0040:0017: bit 0 right shift, 1 left shift, 2 ctrl, 3 alt, 4 scroll lock,
// 5 num lock, 6 caps lock.
Byte BiosShiftFlags(const ShiftState& state);
KeyModifiers ModifiersOf(const ShiftState& state);

// The web page passes its shift state as these bits (web/page.js: modifierBits).
namespace page_modifier {
inline constexpr int kLeftShift = 1;
inline constexpr int kRightShift = 2;
inline constexpr int kCtrl = 4;
inline constexpr int kAlt = 8;
inline constexpr int kCapsLock = 16;
inline constexpr int kNumLock = 32;
inline constexpr int kScrollLock = 64;
}  // namespace page_modifier
ShiftState ShiftStateOfPageBits(int bits);

enum class KeyAction {
  None,              // a key that puts nothing into the buffer (a modifier, or a combination
                     // that the BIOS ignores)
  Key,               // the word in `key`
  CtrlBreak,         // Ctrl+Break (Ctrl+Pause) and Ctrl+C
  ToggleFullscreen,  // Alt+Enter
  Screenshot,        // Ctrl+F5
  TogglePause,       // Alt+Pause
  FastForward,       // Alt+F12, for as long as F12 is held
  ToggleMute,        // Ctrl+F8: the window's and the page's sound
};

struct MappedKey {
  KeyAction action = KeyAction::None;
  KeyStroke key;  // for KeyAction::Key
  friend bool operator==(const MappedKey&, const MappedKey&) = default;
};

// What pressing the key at `usage` does, with the modifiers as they are. Host hotkeys come
// first and never reach the program. Alt takes precedence over Ctrl, and Ctrl over Shift,
// as in the BIOS; Caps Lock inverts Shift for letters only, Num Lock (with Shift inverting
// it) picks digits or cursor keys on the keypad. Keys without a character code give 0 and
// their scan code.
MappedKey MapHostKey(int usage, KeyModifiers modifiers);

// The PC's scan code of the key at `usage`, as its make code (bit 7 clear) reaches port 60h
// while it is held; 0 for a position the PC's keyboard doesn't have.
Byte HeldScanCode(int usage);

// The modifier at `usage` held down in `state`; false (and `state` as it was) when the key
// there is no Shift, Ctrl or Alt.
bool HoldModifier(int usage, ShiftState& state);

// The usage of the key that a key script names: the names of KeyByName (a letter in either
// case, a digit, Enter, F1, Up, ...), and Shift, RShift, Ctrl and Alt for the left Shift,
// the right Shift, the left Ctrl and the left Alt. Names ignore case; 0 for no key.
int KeyUsageOfName(std::string_view name);

// The usage of the key that the browser's KeyboardEvent.code names ("KeyA", "ArrowUp",
// "Numpad7"); 0 for a code that names no key of a PC keyboard.
int KeyUsageOfCode(std::string_view code);

// The front end's hotkeys, for --help.
std::string HotkeysHelp();

}  // namespace platform
