#include "palview/mouse.h"

#include "platform/runtime.h"

namespace palview {

platform::Registers MouseRegs;
platform::Byte MousePresent = 0;
platform::Word MouseButtons = 0;
std::array<platform::Word, 6> MouseState{};

namespace {
constexpr platform::Byte kMouseInterrupt = 0x33;
}

void MouseReset() {
  // Without a driver the call returns the registers unchanged, so AX stays 0.
  MouseRegs.ax = 0;
  platform::Intr(kMouseInterrupt, MouseRegs);
  MousePresent = MouseRegs.ax != 0 ? 1 : 0;
  MouseButtons = MouseRegs.bx;
}

void MouseHide() {
  MouseRegs.ax = 2;
  platform::Intr(kMouseInterrupt, MouseRegs);
}

void StartMouse() {
  MouseReset();
  if (MousePresent) MouseHide();
  for (platform::Word& word : MouseState) word = 0;
}

}  // namespace palview
