// A fresh emulated PC for each test, made current for the run-time functions, with its
// console kept in memory.
#pragma once

#include <memory>
#include <string>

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

}  // namespace testing_support
