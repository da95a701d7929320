/*
 * Runs StartMouse on a simulated machine with and without a mouse driver, and checks the variables
 * it leaves and the INT 33h calls it makes, in order. Scramble fills the variables with junk
 * first, so one that StartMouse does not write shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "palview/mouse.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;

std::vector<platform::Word> MouseCallsAx(const platform::Machine& machine) {
  std::vector<platform::Word> functions;
  for (const platform::InterruptCall& call : machine.interrupt_log())
    if (call.number == 0x33) functions.push_back(call.in.ax);
  return functions;
}

void Scramble() {
  palview::MousePresent = 0xEE;
  palview::MouseButtons = 0xEEEE;
  palview::MouseState.fill(0xEEEE);
}

TEST(MouseStart, WithADriverResetsHidesAndClears) {
  platform::MachineConfig config;
  config.mouse_driver = true;
  TestMachine pc(config);
  pc->record_interrupts(true);
  Scramble();
  palview::StartMouse();
  EXPECT_NE(palview::MousePresent, 0);
  EXPECT_EQ(palview::MouseButtons, 3);
  // Function 0 resets the driver and function 2 hides the pointer.
  EXPECT_EQ(MouseCallsAx(pc.machine()), (std::vector<platform::Word>{0, 2}));
  EXPECT_FALSE(pc->mouse_pointer_shown());
  EXPECT_EQ(palview::MouseState, (std::array<platform::Word, 6>{}));
}

TEST(MouseStart, WithoutADriverMakesNoHideCall) {
  TestMachine pc;  // no driver: the interrupt returns the registers as they went in
  pc->record_interrupts(true);
  Scramble();
  // Junk that StartMouse must replace with function number 0: with no driver AX comes back as it
  // went in, and a leftover 0x5555 would not read as "no mouse".
  palview::MouseRegs.ax = 0x5555;
  palview::MouseRegs.bx = 0x1234;
  palview::StartMouse();
  EXPECT_EQ(palview::MousePresent, 0);
  EXPECT_EQ(palview::MouseButtons, 0x1234);  // whatever BX came back with
  EXPECT_EQ(MouseCallsAx(pc.machine()), (std::vector<platform::Word>{0}));
  EXPECT_EQ(palview::MouseState, (std::array<platform::Word, 6>{}));
}

}  // namespace
