// The viewer's mouse module: a start-up that resets the mouse driver, notes whether one
// answered and how many buttons it has, hides its pointer and clears the mouse state.
#pragma once

#include <array>

#include "platform/registers.h"
#include "platform/types.h"

namespace palview {

// The module's variables.
extern platform::Registers MouseRegs;  // the register block of its interrupt 33h calls
extern platform::Byte MousePresent;    // non-zero when the reset found a driver
extern platform::Word MouseButtons;    // the button count that the reset returned
extern std::array<platform::Word, 6> MouseState;

// Interrupt 33h function 0: resets the driver, sets MousePresent and MouseButtons.
void MouseReset();
// Interrupt 33h function 2: hides the pointer.
void MouseHide();

// The module's start-up: reset, hide when a driver answered, clear MouseState.
void StartMouse();

}  // namespace palview
