// A program for the window's held-key test: at each retrace it looks at the A key and the
// left Shift with KeyHeld, and writes a line at each change, "a down 37" with the retrace
// counted since its start, until Esc is held.
#include <string>
#include <tuple>

#include "lumarc/ext/extension.h"
#include "platform/run_program.h"
#include "platform/runtime.h"

namespace {

void Main() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  bool a = false;
  bool shift = false;
  for (long retrace = 0;; ++retrace) {
    lumarc::WaitRetrace();
    const bool a_now = lumarc::KeyHeld(0x1E);
    const bool shift_now = lumarc::KeyHeld(0x2A);
    for (auto [name, was, now] : {std::tuple{"a", &a, a_now}, std::tuple{"shift", &shift, shift_now}}) {
      if (*was == now) continue;
      *was = now;
      platform::ConsoleWrite(std::string(name) + (now ? " down " : " up ") + std::to_string(retrace));
      platform::ConsoleNewLine();
    }
    while (platform::KeyWaiting()) platform::NextKey();  // the words are not wanted
    if (lumarc::KeyHeld(0x01)) platform::EndProgram(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram({"key_held_probe", "Writes when A and Shift go down and up.", ""}, argc, argv, Main);
}
