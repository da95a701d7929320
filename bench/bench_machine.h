// A machine for the benchmarks: current for the library's calls, in mode 13h and direct
// mode, at the pace asked for (native speed by default).
#pragma once

#include "lumarc/lumarc.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace bench {

class BenchMachine {
 public:
  explicit BenchMachine(const platform::PaceProfile& pace = platform::kSpeedMax)
      : machine_(Config(pace)), scope_(machine_) {
    lumarc::Start();
    lumarc::SetMode13();
  }
  platform::Machine& machine() { return machine_; }

 private:
  static platform::MachineConfig Config(const platform::PaceProfile& pace) {
    platform::MachineConfig config;
    config.pace = pace;
    return config;
  }
  platform::Machine machine_;
  platform::MachineScope scope_;
};

}  // namespace bench
