/*
 * Polls the keyboard through its port and the mouse through its interrupt. Mouse calls share one
 * register block: arguments go in before CallMouse, and results must be copied out before the next
 * call.
 */
#include "lumarc/ext/input.h"

#include <array>

#include "platform/runtime.h"

namespace lumarc {

namespace {

constexpr Word kKeyboardData = 0x60;
constexpr Byte kMouseInterrupt = 0x33;

std::array<bool, 128> KeysHeld{};
platform::Registers MouseRegs;

void CallMouse(Word function) {
  MouseRegs.ax = function;
  platform::Intr(kMouseInterrupt, MouseRegs);
}

}  // namespace

bool KeyHeld(Byte scan) {
  const Byte code = platform::InPort(kKeyboardData);
  // Bit 7 marks a release: 1Eh sets entry 1Eh, 9Eh clears it. Other keys keep their last known
  // state.
  KeysHeld[code & 0x7Fu] = (code & 0x80u) == 0;
  return KeysHeld[scan & 0x7Fu];
}

Word MouseReset() {
  CallMouse(0x0000);
  return MouseRegs.ax == 0xFFFF ? MouseRegs.bx : Word{0};
}

void ReadMouse(Word& x, Word& y, Word& buttons) {
  CallMouse(0x0003);
  x = static_cast<Word>(MouseRegs.cx / 2);  // the driver counts 640 across mode 13h's 320
  y = MouseRegs.dx;
  buttons = MouseRegs.bx;
}

Word MousePresses(Word button, Word& x, Word& y) {
  MouseRegs.bx = button;
  CallMouse(0x0005);
  x = static_cast<Word>(MouseRegs.cx / 2);
  y = MouseRegs.dx;
  return MouseRegs.bx;
}

void ShowMouse() { CallMouse(0x0001); }
void HideMouse() { CallMouse(0x0002); }

}  // namespace lumarc
