// The browser's names of the keys' positions (KeyboardEvent.code), as the key table's usages.
#include <array>

#include "platform/run/key_table.h"

namespace platform {

namespace {

// Pairs one exact, case-sensitive code string with its USB HID usage. The table mixes named
// constants and plain hex numbers, but both are in the same numbering.
struct CodeUsage {
  std::string_view code;
  int usage;
};

// The keys besides the letters, the digits and F1-F12, which follow from their names.
constexpr std::array<CodeUsage, 55> kCodes{{
    {"Enter", key_usage::kEnter},   {"Escape", key_usage::kEscape},
    {"Backspace", key_usage::kBackspace}, {"Tab", key_usage::kTab},
    {"Space", key_usage::kSpace},   {"Minus", key_usage::kMinus},
    {"Equal", 0x2E},                {"BracketLeft", 0x2F},
    {"BracketRight", 0x30},         {"Backslash", 0x31},
    {"Semicolon", 0x33},            {"Quote", 0x34},
    {"Backquote", 0x35},            {"Comma", 0x36},
    {"Period", 0x37},               {"Slash", key_usage::kSlash},
    {"CapsLock", 0x39},             {"PrintScreen", 0x46},
    {"ScrollLock", 0x47},           {"Pause", key_usage::kPause},
    {"Insert", 0x49},               {"Home", key_usage::kHome},
    {"PageUp", 0x4B},               {"Delete", key_usage::kDelete},
    {"End", 0x4D},                  {"PageDown", 0x4E},
    {"ArrowRight", key_usage::kRight}, {"ArrowLeft", 0x50},
    {"ArrowDown", 0x51},            {"ArrowUp", key_usage::kUp},
    {"NumLock", 0x53},              {"NumpadDivide", 0x54},
    {"NumpadMultiply", 0x55},       {"NumpadSubtract", 0x56},
    {"NumpadAdd", 0x57},            {"NumpadEnter", key_usage::kKeypadEnter},
    {"Numpad1", 0x59},              {"Numpad2", 0x5A},
    {"Numpad3", 0x5B},              {"Numpad4", 0x5C},
    {"Numpad5", key_usage::kKeypad5}, {"Numpad6", 0x5E},
    {"Numpad7", key_usage::kKeypad7}, {"Numpad8", 0x60},
    {"Numpad9", 0x61},              {"Numpad0", 0x62},
    {"NumpadDecimal", 0x63},        {"IntlBackslash", 0x64},
    {"ControlLeft", 0xE0},          {"ShiftLeft", key_usage::kLeftShift},
    {"AltLeft", 0xE2},              {"ControlRight", 0xE4},
    {"ShiftRight", 0xE5},           {"AltRight", 0xE6},
    {"ContextMenu", 0x65},
}};

// The character after `prefix` when it is the whole rest of `code` and lies in [first, last].
int CharAfter(std::string_view code, std::string_view prefix, char first, char last) {
  // The length test comes first, so exactly one character is left after the prefix: "Key" and
  // "KeyAB" both fail for the prefix "Key".
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
  const char c = code.back();
  // The result is an offset from `first`, not the character: "KeyC" with 'A' gives 2. An offset of
  // 0 is a match, so callers must test for >= 0.
  return c >= first && c <= last ? c - first : -1;
}

// The function key's number in "F1" to "F12", or -1.
int FunctionKey(std::string_view code) {
  // The length is checked before code[1] is read. A leading zero fails here, so "F0" and "F01" are
  // no function keys.
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F' || code[1] < '1' || code[1] > '9') return -1;
  if (code.size() == 2) return code[1] - '0';
  // Three characters leave only F10, F11 and F12; "F13" and "F20" give -1.
  if (code[1] != '1' || code[2] < '0' || code[2] > '2') return -1;
  return 10 + code[2] - '0';
}

}  // namespace

// Tries the three families whose usages can be computed, then searches the table from its start.
// The families accept no string that the table holds, so their order does not affect the result.
int KeyUsageOfCode(std::string_view code) {
  if (const int letter = CharAfter(code, "Key", 'A', 'Z'); letter >= 0) return key_usage::kA + letter;
  // HID puts the digit 0 after 9, so 0 needs its own case, while "Digit7" becomes k1 + 6.
  if (const int digit = CharAfter(code, "Digit", '0', '9'); digit >= 0)
    return digit == 0 ? key_usage::k0 : key_usage::k1 + digit - 1;
  // FunctionKey counts from 1, hence the - 1: "F12" becomes kF1 + 11.
  if (const int f = FunctionKey(code); f >= 0) return key_usage::kF1 + f - 1;
  for (const CodeUsage& entry : kCodes)
    if (entry.code == code) return entry.usage;
  return 0;
}

}  // namespace platform
