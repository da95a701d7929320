// Interrupt 16h, the keyboard BIOS, on the machine's key buffer: read a key (AH=00h), look
// at the next one without taking it (AH=01h, the zero flag set when there is none), the
// shift state (AH=02h), and the enhanced read and look (AH=10h, 11h).
//
// As the enhanced-keyboard BIOS does, the original services 00h and 01h know only the
// 84-key keyboard's words: they drop the keys that the 101-key keyboard added (F11, F12
// and their shifted forms, scan codes above 84h) and give the grey keys' E0h character
// as 00h. Services 10h and 11h give every word as it is.
#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr bool OnlyOnTheEnhancedKeyboard(KeyStroke key) { return key.character == 0 && key.scan > 0x84; }

constexpr Word AsOriginalWord(KeyStroke key) {
  const Byte character = (key.character == 0xE0 && key.scan != 0) ? Byte{0} : key.character;
  return static_cast<Word>((unsigned{key.scan} << 8) | character);
}

constexpr Word AsEnhancedWord(KeyStroke key) { return static_cast<Word>((unsigned{key.scan} << 8) | key.character); }

}  // namespace

void Machine::keyboard_bios(Registers& regs) {
  ++reads_beside_polls_;  // every service reads the keyboard, whether or not it polls
  const bool enhanced = regs.ah() == 0x10 || regs.ah() == 0x11;
  auto drop_unknown_keys = [&] {
    while (!enhanced && key_count_ > 0 && OnlyOnTheEnhancedKeyboard(key_ring_[key_head_])) {
      key_head_ = (key_head_ + 1) % kKeyBufferCapacity;
      --key_count_;
    }
  };
  switch (regs.ah()) {
    case 0x00:
    case 0x10: {  // wait for a key and take it: AH scan code, AL character
      for (drop_unknown_keys(); key_count_ == 0; drop_unknown_keys()) poll_keyboard();
      const KeyStroke key = take_key();
      regs.ax = enhanced ? AsEnhancedWord(key) : AsOriginalWord(key);
      break;
    }
    case 0x01:
    case 0x11:  // the next key, left in the buffer: zero flag clear and AX, or zero flag set
      drop_unknown_keys();
      poll_keyboard();
      drop_unknown_keys();
      if (key_count_ > 0) {
        const KeyStroke key = key_ring_[key_head_];
        regs.ax = enhanced ? AsEnhancedWord(key) : AsOriginalWord(key);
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
