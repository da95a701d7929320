// The programmer's trace (--trace): one line for each interrupt call, port access and key
// the program takes, and with --trace-ticks for each IRQ 0, in the stable format of
// docs/trace.md.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace platform {

class WholeFile;

// Writes a trace's lines to `out`. A line that cannot be written ends the program with
// kExitFailure and a message naming `name` and the reason, as any output error does.
class TraceWriter final : public MachineTrace {
 public:
  explicit TraceWriter(std::ostream& out, std::string name = "the trace", bool ticks = false)
      : out_(out), name_(std::move(name)), ticks_(ticks) {}

  void on_interrupt(Byte number, const Registers& in, const Registers& out, std::uint64_t time_ns) override;
  void on_port(bool write, Word port, Byte value, std::uint64_t time_ns) override;
  void on_key(KeyStroke key, std::uint64_t time_ns) override;
  void on_tick(std::uint64_t time_ns) override;
  bool traces_ticks() const override { return ticks_; }

 private:
  void check();

  std::ostream& out_;
  std::string name_;
  bool ticks_;
};

// The registers as a trace line gives them: "ax=0013 bx=0000 ... fl=0000".
std::string TraceRegisters(const Registers& regs);

// A stream buffer over a file descriptor that keeps the reason of its first failed write.
class FdStreamBuf final : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd);
  ~FdStreamBuf() override;
  int error() const { return error_; }  // errno of the first failure, 0 while none

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

// Where a trace goes: "-" for standard error, or a file that appears whole when the run
// ends (normally or by an interruption), never written through a link or onto a FIFO or a
// device. Throws std::runtime_error "cannot write FILE: REASON" when it cannot be made, or
// for "-" when standard error was closed at start (`stderr_open` false).
class TraceFile {
 public:
  explicit TraceFile(const std::string& path, bool stderr_open = true);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  std::ostream& stream() { return stream_; }
  const std::string& name() const { return name_; }
  // Flushes the trace and puts its file in place; throws std::runtime_error with the reason
  // when a write failed.
  void finish();
  // The file is not kept (the run ended without it).
  void discard();

 private:
  std::unique_ptr<WholeFile> file_;  // none for standard error
  std::string name_;
  FdStreamBuf buffer_;
  std::ostream stream_;
};

// "cannot write NAME: REASON" for a stream that failed; the reason from its FdStreamBuf.
std::string StreamFailure(const std::ostream& out, const std::string& name);

}  // namespace platform
