/*
 * Takes browser key codes through two steps: KeyUsageOfCode turns the code string into a usage
 * number, and MapHostKey turns that number and the modifiers into an action and a key. The first
 * test runs both steps over the table of cases. The second stops after the first step, where 0
 * stands for a code without a key. No state passes from one case to the next.
 */
#include "platform/run/key_table.h"

#include <gtest/gtest.h>

#include "platform/run/key_table.h"

namespace {

using platform::KeyAction;
using platform::KeyModifiers;
using platform::KeyUsageOfCode;
using platform::MapHostKey;

struct Case {
  const char* code;
  KeyModifiers modifiers;
  KeyAction action;
  int word;  // the BIOS buffer word, scan code high, for KeyAction::Key
};

constexpr KeyModifiers kNone{};
// The fields are filled by position, so a new order of them in KeyModifiers would change what
// these constants mean without an error.
constexpr KeyModifiers kCtrl{false, true, false, false, false};
constexpr KeyModifiers kNumLock{false, false, false, false, true};

// A browser's key code through the host-key table to what the PC's buffer gets: the
// numbering of each group of keys, its first and last member.
const Case kCases[] = {
    {"KeyA", kNone, KeyAction::Key, 0x1E61},
    {"KeyZ", kNone, KeyAction::Key, 0x2C7A},
    {"Digit1", kNone, KeyAction::Key, 0x0231},
    {"Digit9", kNone, KeyAction::Key, 0x0A39},
    {"Digit0", kNone, KeyAction::Key, 0x0B30},
    {"F1", kNone, KeyAction::Key, 0x3B00},
    {"F10", kNone, KeyAction::Key, 0x4400},
    {"F12", kNone, KeyAction::Key, 0x8600},
    {"Enter", kNone, KeyAction::Key, 0x1C0D},
    {"Escape", kNone, KeyAction::Key, 0x011B},
    {"Space", kNone, KeyAction::Key, 0x3920},
    {"Equal", kNone, KeyAction::Key, 0x0D3D},
    {"Backquote", kNone, KeyAction::Key, 0x2960},
    {"Quote", kNone, KeyAction::Key, 0x2827},
    {"Slash", kNone, KeyAction::Key, 0x352F},
    {"Insert", kNone, KeyAction::Key, 0x5200},
    {"PageDown", kNone, KeyAction::Key, 0x5100},
    {"ArrowLeft", kNone, KeyAction::Key, 0x4B00},
    {"ArrowDown", kNone, KeyAction::Key, 0x5000},
    {"ArrowUp", kNone, KeyAction::Key, 0x4800},
    {"NumpadDivide", kNone, KeyAction::Key, 0x352F},
    {"NumpadEnter", kNone, KeyAction::Key, 0x1C0D},
    {"Numpad1", kNumLock, KeyAction::Key, 0x4F31},
    {"Numpad9", kNone, KeyAction::Key, 0x4900},
    {"Numpad0", kNumLock, KeyAction::Key, 0x5230},
    {"NumpadDecimal", kNumLock, KeyAction::Key, 0x532E},
    {"Pause", kCtrl, KeyAction::CtrlBreak, 0},
    {"ShiftLeft", kNone, KeyAction::None, 0},
    {"ControlRight", kNone, KeyAction::None, 0},
};

TEST(BrowserKeys, CodesReachTheBiosWordOfTheirKey) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const int usage = KeyUsageOfCode(c.code);
    // A 0 is no key to map, so the whole test ends here at the first code that is not known.
    ASSERT_NE(usage, 0);
    const platform::MappedKey mapped = MapHostKey(usage, c.modifiers);
    EXPECT_EQ(mapped.action, c.action);
    if (c.action == KeyAction::Key) {
      // The shift binds tighter than the or: scan 0x1E and character 0x61 give 0x1E61. For other
      // actions the word in the table is not compared.
      EXPECT_EQ(mapped.key.scan << 8 | mapped.key.character, c.word);
    }
  }
}

TEST(BrowserKeys, CodesOfNoPcKeyAreNone) {
  // Near misses of accepted codes: bare prefixes, a character too many, the wrong case, a leading
  // zero, and F13, one past the last function key in the table above.
  for (const char* code : {"", "Key", "Keya", "KeyAB", "Key1", "Digit", "Digit10", "DigitA", "F", "F0", "F01",
                           "F13", "F1A", "MetaLeft", "Fn", "enter", "AudioVolumeUp"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(KeyUsageOfCode(code), 0);
  }
}

}  // namespace
