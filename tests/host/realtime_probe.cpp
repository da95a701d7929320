#include "realtime_probe.h"

#include <array>
#include <cstdio>
#include <string>

#include "lumarc/ext/extension.h"
#include "lumarc/lumarc.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace realtime_probe {

namespace {

using platform::Byte;
using platform::Word;

// A, Space, Right, Left, the left and the right Shift, Ctrl, Alt.
constexpr std::array<Byte, 8> kWatched{0x1E, 0x39, 0x4D, 0x4B, 0x2A, 0x36, 0x1D, 0x38};

void Note(const char* what, unsigned value, int digits) {
  // A test's probe, so it may read the machine's clock, which a program cannot.
  const unsigned long long us = platform::CurrentMachine().now_ns() / 1000;
  char line[64];
  std::snprintf(line, sizeof line, "%llu %s %0*X", us, what, digits, value);
  platform::ConsoleWrite(line);
  platform::ConsoleNewLine();
}

}  // namespace

void Main() {
  lumarc::StartGraphicsProgram();

  std::array<bool, kWatched.size()> held{};
  Byte port = platform::InPort(0x60);
  Byte flags = platform::PeekByte(0x0040, 0x0017);
  for (Word frame = 0;; ++frame) {
    lumarc::WaitRetrace();
    // A bar a frame: the drawing keeps it from ever being in a key wait.
    lumarc::HLine(0, static_cast<Word>(frame % 200), 319, static_cast<Word>(frame & 0xFF));
    if (const Byte code = platform::InPort(0x60); code != port) {
      port = code;
      Note("port", code, 2);
    }
    for (std::size_t i = 0; i < kWatched.size(); ++i) {
      const bool now = lumarc::KeyHeld(kWatched[i]);
      if (now != held[i]) Note(now ? "down" : "up", kWatched[i], 2);
      held[i] = now;
    }
    if (const Byte now = platform::PeekByte(0x0040, 0x0017); now != flags) {
      flags = now;
      Note("flags", now, 2);
    }
    while (platform::KeyWaiting()) {
      platform::Registers regs;
      regs.ax = 0x0100;
      platform::Intr(0x16, regs);
      const Word word = regs.ax;
      if (platform::NextKey() == 0) platform::NextKey();
      Note("key", word, 4);
      if (word == 0x011B) {
        platform::CloseGraph();
        platform::EndProgram(0);
      }
    }
  }
}

}  // namespace realtime_probe
