// A fresh emulated PC for each test, made current for the run-time functions, with its
// console kept in memory.
#pragma once

#include <memory>
#include <string>

#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace testing_support {

class TestMachine {
 public:
  explicit TestMachine(platform::MachineConfig config = {})
      : console_(new platform::StringConsoleSink),
        machine_(std::move(config), std::unique_ptr<platform::ConsoleSink>(console_)),
        scope_(machine_) {}

  platform::Machine& machine() { return machine_; }
  platform::Machine* operator->() { return &machine_; }
  platform::StringConsoleSink& console() { return *console_; }
  const platform::Byte* video() const { return machine_.video_window(); }
  platform::Byte pixel(int x, int y) const { return machine_.video_window()[(y * 320 + x) & 0xFFFF]; }

 private:
  platform::StringConsoleSink* console_;  // owned by the machine
  platform::Machine machine_;
  platform::MachineScope scope_;
};

// A configuration with a mouse driver installed.
inline platform::MachineConfig WithMouse() {
  platform::MachineConfig config;
  config.mouse_driver = true;
  return config;
}

// Interrupt `number` with the given registers on the current machine; gives them back.
inline platform::Registers Interrupt(platform::Byte number, platform::Word ax, platform::Word bx = 0,
                                     platform::Word cx = 0, platform::Word dx = 0, platform::Word es = 0) {
  platform::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.es = es;
  platform::Intr(number, regs);
  return regs;
}

// Interrupt 10h, the video BIOS, the same way.
inline platform::Registers VideoBios(platform::Word ax, platform::Word bx = 0, platform::Word cx = 0,
                                     platform::Word dx = 0) {
  return Interrupt(0x10, ax, bx, cx, dx);
}

}  // namespace testing_support
