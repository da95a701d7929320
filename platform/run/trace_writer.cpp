#include "platform/run/trace_writer.h"

#include <cstdio>

namespace platform {

std::string TraceRegisters(const Registers& regs) {
  char text[96];
  std::snprintf(text, sizeof text, "ax=%04x bx=%04x cx=%04x dx=%04x bp=%04x si=%04x di=%04x ds=%04x es=%04x fl=%04x",
                regs.ax, regs.bx, regs.cx, regs.dx, regs.bp, regs.si, regs.di, regs.ds, regs.es, regs.flags);
  return text;
}

void TraceWriter::on_interrupt(Byte number, const Registers& in, const Registers& out, std::uint64_t time_ns) {
  char head[48];
  std::snprintf(head, sizeof head, "%llu int %02x in ", static_cast<unsigned long long>(time_ns), number);
  out_ << head << TraceRegisters(in) << " out " << TraceRegisters(out) << '\n';
}

void TraceWriter::on_port(bool write, Word port, Byte value, std::uint64_t time_ns) {
  char line[48];
  std::snprintf(line, sizeof line, "%llu %s %04x %02x\n", static_cast<unsigned long long>(time_ns),
                write ? "out" : "in", port, value);
  out_ << line;
}

void TraceWriter::on_key(KeyStroke key, std::uint64_t time_ns) {
  char line[48];
  std::snprintf(line, sizeof line, "%llu key %02x%02x\n", static_cast<unsigned long long>(time_ns), key.scan,
                key.character);
  out_ << line;
}

}  // namespace platform
