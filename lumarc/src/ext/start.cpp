/*
 * Runs the start-ups in order, opens graphics with driver detection, then sets mode 13h and
 * returns the driver variable.
 */
#include "lumarc/ext/start.h"

#include "lumarc/pixels.h"
#include "platform/runtime.h"

namespace lumarc {

platform::SignedWord StartGraphicsProgram() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  platform::StartGraphics();
  Start();
  platform::SignedWord driver = platform::kDetect, mode = 0;
  platform::InitGraph(driver, mode, "");
  SetMode13();
  return driver;
}

}  // namespace lumarc
