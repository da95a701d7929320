// Interrupt 16h, the keyboard BIOS, on the machine's key buffer: read a key (AH=00h), look
// at the next one without taking it (AH=01h, the zero flag set when there is none), the
// shift state (AH=02h), and the enhanced read and look (AH=10h, 11h).
//
// As the enhanced-keyboard BIOS does, the original services 00h and 01h know only the
// 84-key keyboard's words. They drop the words that the 101-key keyboard added: scan codes
// above 84h without a character (F11, F12 and their shifted forms, Alt with a grey key such
// as 9700h), the grey keys with Ctrl (8DE0h), and the words marked F0h. They give a grey
// key's E0h character as 00h (48E0h as 4800h) and the keypad's Enter and / the scan codes
// of the main keys (E00Dh as 1C0Dh, E02Fh as 352Fh). Services 10h and 11h give every word
// as it is stored.
#include <optional>

#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr Byte kGreyMark = 0xE0;          // as the character: a grey key; as the scan code: the keypad's
constexpr Byte kEnhancedOnlyMark = 0xF0;  // as the character: a word for services 10h and 11h only
constexpr Byte kLastOriginalScan = 0x84;  // the 84-key keyboard's last (Ctrl+PgUp)

constexpr Word AsWord(Byte scan, Byte character) { return static_cast<Word>((unsigned{scan} << 8) | character); }

// What services 00h and 01h give for a stored word; none when they drop it.
constexpr std::optional<Word> AsOriginalWord(KeyStroke key) {
  if (key.scan == 0) return AsWord(0, key.character);  // a code typed with Alt on the keypad
  if (key.character == kEnhancedOnlyMark) return std::nullopt;
  if (key.scan == kGreyMark) return AsWord(key.character == '/' ? 0x35 : 0x1C, key.character);
  const Byte character = key.character == kGreyMark ? Byte{0} : key.character;
  if (character == 0 && key.scan > kLastOriginalScan) return std::nullopt;
  return AsWord(key.scan, character);
}

}  // namespace

void Machine::keyboard_bios(Registers& regs) {
  ++reads_beside_polls_;  // every service reads the keyboard, whether or not it polls
  const bool enhanced = regs.ah() == 0x10 || regs.ah() == 0x11;
  auto drop_unknown_keys = [&] {
    while (!enhanced && key_count_ > 0 && !AsOriginalWord(key_ring_[key_head_])) {
      key_head_ = (key_head_ + 1) % kKeyBufferCapacity;
      --key_count_;
    }
  };
  auto word_of = [&](KeyStroke key) { return enhanced ? AsWord(key.scan, key.character) : *AsOriginalWord(key); };
  switch (regs.ah()) {
    case 0x00:
    case 0x10: {  // wait for a key and take it: AH scan code, AL character
      for (drop_unknown_keys(); key_count_ == 0; drop_unknown_keys()) poll_keyboard();
      regs.ax = word_of(take_key());
      break;
    }
    case 0x01:
    case 0x11:  // the next key, left in the buffer: zero flag clear and AX, or zero flag set
      drop_unknown_keys();
      poll_keyboard();
      drop_unknown_keys();
      if (key_count_ > 0) {
        regs.ax = word_of(key_ring_[key_head_]);
        regs.flags = static_cast<Word>(regs.flags & ~kZeroFlag);
      } else {
        regs.flags = static_cast<Word>(regs.flags | kZeroFlag);
      }
      break;
    case 0x02:  // the shift flags of 0040:0017 in AL
      regs.set_al(shift_flags_);
      advance_ns(config_.pace.bios_other_ns);
      break;
    default:
      break;
  }
}

}  // namespace platform
