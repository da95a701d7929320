/*
 * Turns a key's name into its buffer word along one of two paths, chosen by length. A single
 * letter or digit indexes the scan tables and keeps its own code as the character; a longer name
 * is put in lower case and searched for in a fixed table.
 */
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

// The named keys as the BIOS buffer holds them: a character code and a scan code.
constexpr std::array<NamedKey, 28> kNamedKeys{{
    {"enter", {0x0D, kScanEnter}},   {"esc", {0x1B, kScanEsc}},         {"escape", {0x1B, kScanEsc}},
    {"space", kSpaceKey},            {"tab", {0x09, kScanTab}},         {"backspace", {0x08, kScanBackspace}},
    {"f1", {0x00, kScanF1}},         {"f2", {0x00, kScanF2}},           {"f3", {0x00, kScanF3}},
    {"f4", {0x00, kScanF4}},         {"f5", {0x00, kScanF5}},           {"f6", {0x00, kScanF6}},
    {"f7", {0x00, kScanF7}},         {"f8", {0x00, kScanF8}},           {"f9", {0x00, kScanF9}},
    {"f10", {0x00, kScanF10}},       {"f11", {0x00, kBufferScanF11}},   {"f12", {0x00, kBufferScanF12}},
    {"up", {0x00, kScanUp}},         {"down", {0x00, kScanDown}},       {"left", {0x00, kScanLeft}},
    {"right", {0x00, kScanRight}},   {"home", {0x00, kScanHome}},       {"end", {0x00, kScanEnd}},
    {"pgup", {0x00, kScanPageUp}},   {"pgdn", {0x00, kScanPageDown}},   {"ins", {0x00, kScanInsert}},
    {"del", {0x00, kScanDelete}},
}};

}  // namespace

std::optional<KeyStroke> KeyByName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    // The distance from 'a' is the index: 'c' gives 2, so kScanC (2Eh). Its capital has the same
    // scan code and differs only in the character.
    if (c >= 'a' && c <= 'z') return KeyStroke{static_cast<Byte>(c), kLetterScans[static_cast<std::size_t>(c - 'a')]};
    if (c >= 'A' && c <= 'Z') return KeyStroke{static_cast<Byte>(c), kLetterScans[static_cast<std::size_t>(c - 'A')]};
    if (c >= '0' && c <= '9') return KeyStroke{static_cast<Byte>(c), kDigitScans[static_cast<std::size_t>(c - '0')]};
    return std::nullopt;
  }
  // Only the argument is folded, so the table's names must be lower case: "PgUp" becomes "pgup"
  // and gives 00h, 49h.
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An empty name finds nothing as long as the table has no spare row, whose name would be empty
  // too.
  for (const NamedKey& named : kNamedKeys)
    if (named.name == lower) return named.key;
  return std::nullopt;
}

}  // namespace platform
