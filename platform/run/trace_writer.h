// The programmer's trace (--trace): one line for each interrupt call, port access and key
// the program takes, in the stable format of docs/trace.md.
#pragma once

#include <ostream>
#include <string>

#include "platform/pc/machine.h"

namespace platform {

class TraceWriter final : public MachineTrace {
 public:
  explicit TraceWriter(std::ostream& out) : out_(out) {}

  void on_interrupt(Byte number, const Registers& in, const Registers& out, std::uint64_t time_ns) override;
  void on_port(bool write, Word port, Byte value, std::uint64_t time_ns) override;
  void on_key(KeyStroke key, std::uint64_t time_ns) override;

 private:
  std::ostream& out_;
};

// The registers as a trace line gives them: "ax=0013 bx=0000 ... fl=0000".
std::string TraceRegisters(const Registers& regs);

}  // namespace platform
