/*
 * Checks how a key on the host's keyboard becomes what a program reads from the BIOS buffer: a
 * character byte and a scan code, or an action the host keeps for itself. The tests call the key
 * table's functions directly with no session or window, and hold no state from one test to the
 * next. One large table pins the mapping for key positions under chosen modifiers. The other tests
 * tie the same positions to the names used in key scripts, first for keys that give a word, then
 * for the modifiers that a script can hold.
 */
#include "platform/run/key_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::KeyAction;
using platform::KeyModifiers;
using platform::KeyStroke;
using platform::MapHostKey;
using platform::MappedKey;
namespace usage = platform::key_usage;

// The flags are given by position: Shift, Ctrl, Alt, Caps Lock, Num Lock. Swapping two members of
// KeyModifiers would still compile but change what these constants mean, so keep the two in step.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false, false};
constexpr KeyModifiers kAlt{false, false, true, false, false};
constexpr KeyModifiers kCaps{false, false, false, true, false};
constexpr KeyModifiers kCapsShift{true, false, false, true, false};
constexpr KeyModifiers kNum{false, false, false, false, true};
constexpr KeyModifiers kNumShift{true, false, false, false, true};
constexpr KeyModifiers kCtrlAlt{false, true, true, false, false};

// Takes plain ints so that the table can mix character literals with hex codes. The casts are
// needed because an int variable does not convert to a byte inside braces. A character of 0 stands
// for a key told apart by its scan code alone, as F1 is with 0 and 0x3B.
MappedKey Key(int character, int scan) {
  return MappedKey{KeyAction::Key, KeyStroke{static_cast<platform::Byte>(character), static_cast<platform::Byte>(scan)}};
}
MappedKey Action(KeyAction action) { return MappedKey{action, {}}; }
// Must stay above kCases, which copies it: objects at namespace scope in one file are initialised
// in the order they are defined.
const MappedKey kNothing{};

struct Case {
  const char* what;
  int usage;
  KeyModifiers modifiers;
  MappedKey expected;
};

// Positions are counted from the first key of a run: q is the 17th letter, so kA + 16, and 6 is k1
// + 5. Scan codes follow the keyboard's rows instead, so they can't be counted on from A's 0x1E: q
// has 0x10 and z 0x2C. The Ctrl codes do follow the alphabet, z being the 26th letter and giving
// 0x1A.
const Case kCases[] = {
    // Letters: Shift and Caps Lock give capitals, both together small ones again; Ctrl
    // gives the control codes 1-26, Alt the scan code alone.
    {"a", usage::kA, kNone, Key('a', 0x1E)},
    {"Shift+a", usage::kA, kShift, Key('A', 0x1E)},
    {"Caps a", usage::kA, kCaps, Key('A', 0x1E)},
    {"Caps Shift+a", usage::kA, kCapsShift, Key('a', 0x1E)},
    {"Ctrl+a", usage::kA, kCtrl, Key(0x01, 0x1E)},
    {"Alt+a", usage::kA, kAlt, Key(0, 0x1E)},
    {"q", usage::kA + 16, kNone, Key('q', 0x10)},
    {"z", usage::kA + 25, kNone, Key('z', 0x2C)},
    {"Ctrl+z", usage::kA + 25, kCtrl, Key(0x1A, 0x2C)},
    // Digits: the US symbols above them; Caps Lock leaves them alone.
    {"1", usage::k1, kNone, Key('1', 0x02)},
    {"Shift+1", usage::k1, kShift, Key('!', 0x02)},
    {"Caps 1", usage::k1, kCaps, Key('1', 0x02)},
    {"Shift+2", usage::k1 + 1, kShift, Key('@', 0x03)},
    {"Ctrl+2 is NUL", usage::k1 + 1, kCtrl, Key(0, 0x03)},
    {"Ctrl+6 is RS", usage::k1 + 5, kCtrl, Key(0x1E, 0x07)},
    {"Ctrl+1 is nothing", usage::k1, kCtrl, kNothing},
    {"Alt+1", usage::k1, kAlt, Key(0, 0x78)},
    {"0", usage::k0, kNone, Key('0', 0x0B)},
    {"Shift+0", usage::k0, kShift, Key(')', 0x0B)},
    // Punctuation.
    {"-", usage::kMinus, kNone, Key('-', 0x0C)},
    {"Shift+-", usage::kMinus, kShift, Key('_', 0x0C)},
    {"Shift+/", usage::kSlash, kShift, Key('?', 0x35)},
    // Control keys.
    {"Enter", usage::kEnter, kNone, Key(0x0D, 0x1C)},
    {"Ctrl+Enter", usage::kEnter, kCtrl, Key(0x0A, 0x1C)},
    {"Esc", usage::kEscape, kShift, Key(0x1B, 0x01)},
    {"Backspace", usage::kBackspace, kNone, Key(0x08, 0x0E)},
    {"Ctrl+Backspace", usage::kBackspace, kCtrl, Key(0x7F, 0x0E)},
    {"Tab", usage::kTab, kNone, Key(0x09, 0x0F)},
    {"Shift+Tab", usage::kTab, kShift, Key(0, 0x0F)},
    {"Space", usage::kSpace, kNone, Key(' ', 0x39)},
    // Function keys: 0 and a scan code of their own for each modifier.
    {"F1", usage::kF1, kNone, Key(0, 0x3B)},
    {"Shift+F1", usage::kF1, kShift, Key(0, 0x54)},
    {"Ctrl+F1", usage::kF1, kCtrl, Key(0, 0x5E)},
    {"Alt+F1", usage::kF1, kAlt, Key(0, 0x68)},
    {"F5", usage::kF5, kNone, Key(0, 0x3F)},
    {"F12", usage::kF12, kNone, Key(0, 0x86)},
    {"Shift+F12", usage::kF12, kShift, Key(0, 0x88)},
    // Grey cursor and editing keys.
    {"Up", usage::kUp, kNone, Key(0, 0x48)},
    {"Shift+Up", usage::kUp, kShift, Key(0, 0x48)},
    {"Ctrl+Right", usage::kRight, kCtrl, Key(0, 0x74)},
    {"Home", usage::kHome, kNone, Key(0, 0x47)},
    {"Alt+Home", usage::kHome, kAlt, Key(0, 0x97)},
    {"Delete", usage::kDelete, kNone, Key(0, 0x53)},
    // The keypad: digits with Num Lock (Shift inverts it), cursor keys without.
    {"Num 7", usage::kKeypad7, kNum, Key('7', 0x47)},
    {"keypad 7", usage::kKeypad7, kNone, Key(0, 0x47)},
    {"Num Shift+7", usage::kKeypad7, kNumShift, Key(0, 0x47)},
    {"Shift+keypad 7", usage::kKeypad7, kShift, Key('7', 0x47)},
    {"Ctrl+keypad 7", usage::kKeypad7, kCtrl, Key(0, 0x77)},
    {"keypad 5", usage::kKeypad5, kNone, kNothing},
    {"keypad Enter", usage::kKeypadEnter, kNone, Key(0x0D, 0x1C)},
    // Keys that put nothing into the buffer.
    {"Left Shift", usage::kLeftShift, kShift, kNothing},
    {"Pause", usage::kPause, kNone, kNothing},
    {"an unknown key", 0xFF, kNone, kNothing},
    // Ctrl-Break.
    {"Ctrl+Pause", usage::kPause, kCtrl, Action(KeyAction::CtrlBreak)},
    {"Ctrl+C", usage::kC, kCtrl, Action(KeyAction::CtrlBreak)},
    // The host's hotkeys, which never reach the program.
    {"Alt+Enter", usage::kEnter, kAlt, Action(KeyAction::ToggleFullscreen)},
    {"Alt+keypad Enter", usage::kKeypadEnter, kAlt, Action(KeyAction::ToggleFullscreen)},
    {"Ctrl+Alt+Enter", usage::kEnter, kCtrlAlt, Action(KeyAction::ToggleFullscreen)},
    {"Ctrl+F5", usage::kF5, kCtrl, Action(KeyAction::Screenshot)},
    {"Alt+Pause", usage::kPause, kAlt, Action(KeyAction::TogglePause)},
    {"Alt+F12", usage::kF12, kAlt, Action(KeyAction::FastForward)},
    {"Ctrl+F8", usage::kF8, kCtrl, Action(KeyAction::ToggleMute)},
    {"F8", usage::kF8, kNone, Key(0, 0x42)},
};

// The bytes are widened to int so that a failure shows them as numbers; a control code such as
// 0x1B would be unreadable as a character.
std::string Describe(const MappedKey& k) {
  return testing::PrintToString(static_cast<int>(k.action)) + " char " + testing::PrintToString(int{k.key.character}) +
         " scan " + testing::PrintToString(int{k.key.scan});
}

TEST(MapHostKey, KeysBecomeBiosWordsAndHotkeysStayWithTheHost) {
  for (const Case& c : kCases) {
    const MappedKey got = MapHostKey(c.usage, c.modifiers);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(got, c.expected) << c.what << ": got " << Describe(got) << ", expected " << Describe(c.expected);
  }
}

// A key typed in the window is the same word as the key of that name in a key script, and
// the script finds that key's place by the name.
TEST(MapHostKey, AgreesWithTheKeyScriptsNames) {
  struct Named {
    const char* name;
    int usage;
    KeyModifiers modifiers;
  };
  // The mixed spellings matter: "LEFT" and "f5" check that case is ignored for key names, and
  // "escape" that Esc has a second name. For single letters case does count, so "Z" needs Shift to
  // give the same word.
  const Named named[] = {
      {"a", usage::kA, kNone},       {"Z", usage::kA + 25, kShift}, {"7", usage::k1 + 6, kNone},
      {"0", usage::k0, kNone},       {"Enter", usage::kEnter, kNone}, {"Esc", usage::kEscape, kNone},
      {"Space", usage::kSpace, kNone}, {"Tab", usage::kTab, kNone}, {"Backspace", usage::kBackspace, kNone},
      {"F1", usage::kF1, kNone},     {"F10", usage::kF1 + 9, kNone}, {"F11", usage::kF1 + 10, kNone},
      {"F12", usage::kF12, kNone},   {"Up", usage::kUp, kNone},     {"Right", usage::kRight, kNone},
      {"Home", usage::kHome, kNone}, {"PgDn", 0x4E, kNone},         {"Ins", 0x49, kNone},
      {"Del", usage::kDelete, kNone}, {"escape", usage::kEscape, kNone}, {"f5", usage::kF5, kNone},
      {"Down", 0x51, kNone},         {"LEFT", 0x50, kNone},         {"End", 0x4D, kNone},
      {"PgUp", 0x4B, kNone},         {"9", usage::k1 + 8, kNone},   {"q", usage::kA + 16, kNone},
  };
  for (const Named& n : named) {
    const auto expected = platform::KeyByName(n.name);
    // Stops the test here, since the next check dereferences the result.
    ASSERT_TRUE(expected) << n.name;
    EXPECT_EQ(MapHostKey(n.usage, n.modifiers), (MappedKey{KeyAction::Key, *expected})) << n.name;
    // The place carries no modifier: "Z" gives kA + 25, just as z would.
    EXPECT_EQ(platform::KeyUsageOfName(n.name), n.usage) << n.name;
  }
  // A usage of 0 means no such key. The function keys end at F12, and a number with a leading zero
  // or trailing letter is refused.
  for (const char* nothing : {"F0", "F13", "f01", "F1x", "Nope", "", "!", "LShift"})
    EXPECT_EQ(platform::KeyUsageOfName(nothing), 0) << nothing;
}

// The modifiers that a key script holds: their place, their make code and their shift flag.
TEST(KeyTable, ScriptModifiersAreTheLeftKeysAndTheRightShift) {
  struct Modifier {
    const char* name;
    int usage;
    platform::Byte make;
    platform::Byte flag;
  };
  // The flags are the low four bits of the BIOS shift flags: right Shift 1, left Shift 2, Ctrl 4,
  // Alt 8. Plain "Shift" means the left key, hence 0x2A and 0x02.
  const Modifier modifiers[] = {
      {"Shift", usage::kLeftShift, 0x2A, 0x02},
      {"rshift", usage::kRightShift, 0x36, 0x01},
      {"Ctrl", usage::kLeftCtrl, 0x1D, 0x04},
      {"ALT", usage::kLeftAlt, 0x38, 0x08},
  };
  for (const Modifier& m : modifiers) {
    EXPECT_EQ(platform::KeyUsageOfName(m.name), m.usage) << m.name;
    EXPECT_EQ(platform::HeldScanCode(m.usage), m.make) << m.name;
    // A fresh state for each key, so that the flags read back are from this key alone.
    platform::ShiftState state;
    EXPECT_TRUE(platform::HoldModifier(m.usage, state)) << m.name;
    EXPECT_EQ(platform::BiosShiftFlags(state), m.flag) << m.name;
    EXPECT_FALSE(platform::KeyByName(m.name)) << m.name << " has no word of its own";
  }
  platform::ShiftState state;
  // A key that is no modifier is refused and must leave the state as it was.
  EXPECT_FALSE(platform::HoldModifier(usage::kA, state));
  EXPECT_EQ(state, platform::ShiftState{});
}

}  // namespace
