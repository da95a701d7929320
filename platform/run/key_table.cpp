#include "platform/run/key_table.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// A buffer word as the BIOS returns it: the scan code high, the character code low.
// 0 is "no word": the BIOS ignores that combination.
using BufferWord = std::uint16_t;

// What a key puts into the buffer alone, with Shift, with Ctrl and with Alt.
struct KeyRow {
  int usage;
  BufferWord normal;
  BufferWord shift;
  BufferWord ctrl;
  BufferWord alt;
};

// The keys of the main block besides the letters, the function keys and the grey cursor
// and editing keys (US layout). The grey keys give 0 as their character code, with the
// scan code of the keypad key in the same place.
constexpr KeyRow kRows[] = {
    // digits 1-9, 0: Shift gives the symbols above them; Ctrl only 2 (NUL) and 6 (RS).
    {0x1E, 0x0231, 0x0221, 0x0000, 0x7800},
    {0x1F, 0x0332, 0x0340, 0x0300, 0x7900},
    {0x20, 0x0433, 0x0423, 0x0000, 0x7A00},
    {0x21, 0x0534, 0x0524, 0x0000, 0x7B00},
    {0x22, 0x0635, 0x0625, 0x0000, 0x7C00},
    {0x23, 0x0736, 0x075E, 0x071E, 0x7D00},
    {0x24, 0x0837, 0x0826, 0x0000, 0x7E00},
    {0x25, 0x0938, 0x092A, 0x0000, 0x7F00},
    {0x26, 0x0A39, 0x0A28, 0x0000, 0x8000},
    {0x27, 0x0B30, 0x0B29, 0x0000, 0x8100},
    // Enter, Esc, Backspace, Tab, Space
    {0x28, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {0x29, 0x011B, 0x011B, 0x011B, 0x0100},
    {0x2A, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {0x2B, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {0x2C, 0x3920, 0x3920, 0x3920, 0x3920},
    // - = [ ] \ ; ' ` , . /
    {0x2D, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {0x2E, 0x0D3D, 0x0D2B, 0x0000, 0x8300},
    {0x2F, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {0x30, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {0x31, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {0x33, 0x273B, 0x273A, 0x0000, 0x2700},
    {0x34, 0x2827, 0x2822, 0x0000, 0x2800},
    {0x35, 0x2960, 0x297E, 0x0000, 0x2900},
    {0x36, 0x332C, 0x333C, 0x0000, 0x3300},
    {0x37, 0x342E, 0x343E, 0x0000, 0x3400},
    {0x38, 0x352F, 0x353F, 0x0000, 0x3500},
    // F1-F10 (scan codes 3Bh-44h; with Shift 54h-5Dh, Ctrl 5Eh-67h, Alt 68h-71h), F11, F12
    {0x3A, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {0x3B, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3C, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3D, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3E, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x3F, 0x4000, 0x5900, 0x6300, 0x6D00},
    {0x40, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x41, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x42, 0x4300, 0x5C00, 0x6600, 0x7000},
    {0x43, 0x4400, 0x5D00, 0x6700, 0x7100},
    {0x44, 0x8500, 0x8700, 0x8900, 0x8B00},
    {0x45, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // Insert, Home, PgUp, Delete, End, PgDn, Right, Left, Down, Up
    {0x49, 0x5200, 0x5200, 0x9200, 0xA200},
    {0x4A, 0x4700, 0x4700, 0x7700, 0x9700},
    {0x4B, 0x4900, 0x4900, 0x8400, 0x9900},
    {0x4C, 0x5300, 0x5300, 0x9300, 0xA300},
    {0x4D, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {0x4E, 0x5100, 0x5100, 0x7600, 0xA100},
    {0x4F, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {0x50, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {0x51, 0x5000, 0x5000, 0x9100, 0xA000},
    {0x52, 0x4800, 0x4800, 0x8D00, 0x9800},
    // keypad / * - + Enter; Enter and / give the codes of their main-block twins
    {0x54, 0x352F, 0x352F, 0x9500, 0xA400},
    {0x55, 0x372A, 0x372A, 0x9600, 0x3700},
    {0x56, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {0x57, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {0x58, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
};

// The keypad's digit keys 1-9, 0 and its point, in usage order (59h-63h): the scan code,
// the character with Num Lock, and the word with Ctrl. Without Num Lock they are the
// cursor and editing keys (0 and the scan code), except 5, which is nothing then.
struct KeypadRow {
  Byte scan;
  Byte character;
  BufferWord ctrl;
};
constexpr std::array<KeypadRow, 11> kKeypad{{
    {0x4F, '1', 0x7500}, {0x50, '2', 0x9100}, {0x51, '3', 0x7600}, {0x4B, '4', 0x7300},
    {0x4C, '5', 0x8F00}, {0x4D, '6', 0x7400}, {0x47, '7', 0x7700}, {0x48, '8', 0x8D00},
    {0x49, '9', 0x8400}, {0x52, '0', 0x9200}, {0x53, '.', 0x9300},
}};
constexpr int kKeypad1 = 0x59;

MappedKey FromWord(BufferWord word) {
  if (word == 0) return {};
  return MappedKey{KeyAction::Key, KeyStroke{static_cast<Byte>(word & 0xFFu), static_cast<Byte>(word >> 8)}};
}

MappedKey Letter(int index, KeyModifiers m) {
  const Byte scan = kLetterScans[static_cast<std::size_t>(index)];
  const auto lower = static_cast<Byte>('a' + index);
  if (m.alt) return FromWord(static_cast<BufferWord>(scan << 8));
  if (m.ctrl) return MappedKey{KeyAction::Key, KeyStroke{static_cast<Byte>(index + 1), scan}};
  const bool upper = m.shift != m.caps_lock;
  return MappedKey{KeyAction::Key, KeyStroke{upper ? static_cast<Byte>(lower - 0x20) : lower, scan}};
}

MappedKey Keypad(int index, KeyModifiers m) {
  const KeypadRow& row = kKeypad[static_cast<std::size_t>(index)];
  if (m.alt) return {};  // Alt and keypad digits compose a character code: not emulated
  if (m.ctrl) return FromWord(row.ctrl);
  if (m.num_lock != m.shift) return MappedKey{KeyAction::Key, KeyStroke{row.character, row.scan}};
  if (row.character == '5') return {};
  return MappedKey{KeyAction::Key, KeyStroke{0, row.scan}};
}

}  // namespace

MappedKey MapHostKey(int usage, KeyModifiers m) {
  // The host's hotkeys.
  if (m.alt && (usage == key_usage::kEnter || usage == key_usage::kKeypadEnter))
    return {KeyAction::ToggleFullscreen, {}};
  if (m.alt && usage == key_usage::kPause) return {KeyAction::TogglePause, {}};
  if (m.alt && usage == key_usage::kF12) return {KeyAction::FastForward, {}};
  if (m.ctrl && usage == key_usage::kF5) return {KeyAction::Screenshot, {}};
  if (m.ctrl && usage == key_usage::kF8) return {KeyAction::ToggleMute, {}};
  // The break keys.
  if (m.ctrl && (usage == key_usage::kPause || usage == key_usage::kC)) return {KeyAction::CtrlBreak, {}};

  if (usage >= key_usage::kA && usage < key_usage::kA + 26) return Letter(usage - key_usage::kA, m);
  if (usage >= kKeypad1 && usage < kKeypad1 + static_cast<int>(kKeypad.size()))
    return Keypad(usage - kKeypad1, m);
  for (const KeyRow& row : kRows) {
    if (row.usage != usage) continue;
    if (m.alt) return FromWord(row.alt);
    if (m.ctrl) return FromWord(row.ctrl);
    if (m.shift) return FromWord(row.shift);
    return FromWord(row.normal);
  }
  return {};
}

Byte BiosShiftFlags(const ShiftState& state) {
  Byte flags = 0;
  if (state.right_shift) flags |= 0x01;
  if (state.left_shift) flags |= 0x02;
  if (state.ctrl) flags |= 0x04;
  if (state.alt) flags |= 0x08;
  if (state.scroll_lock) flags |= 0x10;
  if (state.num_lock) flags |= 0x20;
  if (state.caps_lock) flags |= 0x40;
  return flags;
}

KeyModifiers ModifiersOf(const ShiftState& state) {
  return KeyModifiers{state.left_shift || state.right_shift, state.ctrl, state.alt, state.caps_lock, state.num_lock};
}

ShiftState ShiftStateOfPageBits(int bits) {
  namespace bit = page_modifier;
  ShiftState state;
  state.left_shift = (bits & bit::kLeftShift) != 0;
  state.right_shift = (bits & bit::kRightShift) != 0;
  state.ctrl = (bits & bit::kCtrl) != 0;
  state.alt = (bits & bit::kAlt) != 0;
  state.caps_lock = (bits & bit::kCapsLock) != 0;
  state.num_lock = (bits & bit::kNumLock) != 0;
  state.scroll_lock = (bits & bit::kScrollLock) != 0;
  return state;
}

Byte HeldScanCode(int usage) {
  // Keys whose make code the BIOS words don't tell: modifiers, locks, F11, F12, keypad 5.
  switch (usage) {
    case 0xE0:  // left Ctrl
    case 0xE4:  // right Ctrl
      return 0x1D;
    case 0xE1:  // left Shift
      return 0x2A;
    case 0xE5:  // right Shift
      return 0x36;
    case 0xE2:  // left Alt
    case 0xE6:  // right Alt
      return 0x38;
    case 0x39:  // Caps Lock
      return 0x3A;
    case 0x53:  // Num Lock
      return 0x45;
    case 0x47:  // Scroll Lock
      return 0x46;
    case key_usage::kF1 + 10:
      return 0x57;
    case key_usage::kF12:
      return 0x58;
    case key_usage::kKeypad5:
      return 0x4C;
    default:
      break;
  }
  const MappedKey mapped = MapHostKey(usage, KeyModifiers{});
  return mapped.action == KeyAction::Key ? static_cast<Byte>(mapped.key.scan & 0x7Fu) : Byte{0};
}

bool HoldModifier(int usage, ShiftState& state) {
  switch (usage) {
    case key_usage::kLeftShift:
      state.left_shift = true;
      return true;
    case key_usage::kRightShift:
      state.right_shift = true;
      return true;
    case key_usage::kLeftCtrl:
    case key_usage::kRightCtrl:
      state.ctrl = true;
      return true;
    case key_usage::kLeftAlt:
    case key_usage::kRightAlt:
      state.alt = true;
      return true;
    default:
      return false;
  }
}

int KeyUsageOfName(std::string_view name) {
  if (name.size() == 1) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (c >= 'a' && c <= 'z') return key_usage::kA + (c - 'a');
    if (c == '0') return key_usage::k0;
    if (c >= '1' && c <= '9') return key_usage::k1 + (c - '1');
    return 0;
  }
  struct Named {
    std::string_view name;
    int usage;
  };
  static constexpr Named kNamed[] = {
      {"enter", key_usage::kEnter}, {"esc", key_usage::kEscape},       {"escape", key_usage::kEscape},
      {"space", key_usage::kSpace}, {"tab", key_usage::kTab},          {"backspace", key_usage::kBackspace},
      {"ins", 0x49},                {"home", key_usage::kHome},        {"pgup", 0x4B},
      {"del", key_usage::kDelete},  {"end", 0x4D},                     {"pgdn", 0x4E},
      {"right", key_usage::kRight}, {"left", 0x50},                    {"down", 0x51},
      {"up", key_usage::kUp},       {"shift", key_usage::kLeftShift},  {"rshift", key_usage::kRightShift},
      {"ctrl", key_usage::kLeftCtrl}, {"alt", key_usage::kLeftAlt},
  };
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() >= 2 && lower[0] == 'f' && lower[1] != '0') {
    int number = 0;
    const char* end = lower.data() + lower.size();
    const auto [stop, ec] = std::from_chars(lower.data() + 1, end, number);
    if (ec == std::errc{} && stop == end && number >= 1 && number <= 12) return key_usage::kF1 + number - 1;
  }
  for (const Named& named : kNamed)
    if (named.name == lower) return named.usage;
  return 0;
}

std::string HotkeysHelp() {
  return "In a window and on the web page (never passed to the program):\n"
         "  Alt+Enter              toggle fullscreen\n"
         "  Ctrl+F5                save a screenshot (into the capture directory)\n"
         "  Alt+Pause              pause and resume\n"
         "  Alt+F12                fast-forward while held (a key wait keeps real time)\n"
         "  Ctrl+F8                mute and unmute the sound\n"
         "Ctrl+Break (Ctrl+Pause) and Ctrl+C are the PC's Ctrl-Break; closing the window\n"
         "ends the program with exit status 255. When the program has ended, the window\n"
         "shows its last screen until a key or a close (not with --close-at-end, nor\n"
         "after a stop signal, which ends the run at once).\n";
}

}  // namespace platform
