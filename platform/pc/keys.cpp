#include "platform/pc/keys.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {

namespace {

struct NamedKey {
  std::string_view name;
  KeyStroke key;
};

// Scan codes of the PC keyboard (US layout), as the BIOS buffer holds them.
constexpr std::array<NamedKey, 28> kNamedKeys{{
    {"enter", {0x0D, 0x1C}},     {"esc", {0x1B, 0x01}},       {"escape", {0x1B, 0x01}},
    {"space", kSpaceKey},        {"tab", {0x09, 0x0F}},       {"backspace", {0x08, 0x0E}},
    {"f1", {0x00, 0x3B}},        {"f2", {0x00, 0x3C}},        {"f3", {0x00, 0x3D}},
    {"f4", {0x00, 0x3E}},        {"f5", {0x00, 0x3F}},        {"f6", {0x00, 0x40}},
    {"f7", {0x00, 0x41}},        {"f8", {0x00, 0x42}},        {"f9", {0x00, 0x43}},
    {"f10", {0x00, 0x44}},       {"f11", {0x00, 0x85}},       {"f12", {0x00, 0x86}},
    {"up", {0x00, 0x48}},        {"down", {0x00, 0x50}},      {"left", {0x00, 0x4B}},
    {"right", {0x00, 0x4D}},     {"home", {0x00, 0x47}},      {"end", {0x00, 0x4F}},
    {"pgup", {0x00, 0x49}},      {"pgdn", {0x00, 0x51}},      {"ins", {0x00, 0x52}},
    {"del", {0x00, 0x53}},
}};

// Scan codes of the digits 0 to 9.
constexpr std::array<Byte, 10> kDigitScans{0x0B, 0x02, 0x03, 0x04, 0x05,
                                           0x06, 0x07, 0x08, 0x09, 0x0A};

}  // namespace

std::optional<KeyStroke> KeyByName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return KeyStroke{static_cast<Byte>(c), kLetterScans[static_cast<std::size_t>(c - 'a')]};
    if (c >= 'A' && c <= 'Z') return KeyStroke{static_cast<Byte>(c), kLetterScans[static_cast<std::size_t>(c - 'A')]};
    if (c >= '0' && c <= '9') return KeyStroke{static_cast<Byte>(c), kDigitScans[static_cast<std::size_t>(c - '0')]};
    return std::nullopt;
  }
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedKey& named : kNamedKeys)
    if (named.name == lower) return named.key;
  return std::nullopt;
}

}  // namespace platform
