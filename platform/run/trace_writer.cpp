/*
 * Turns the machine's trace callbacks into text lines and carries them through a buffered stream
 * to a file or standard error. Each callback formats one line that begins with the machine time in
 * ns, then checks the stream, so a failed write ends the program. Lines gather in FdStreamBuf,
 * which writes to the descriptor when it is full or flushed and keeps the first error for the
 * message. TraceFile owns this chain, and its file is committed only after finish() has flushed
 * without error.
 */
#include "platform/run/trace_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "platform/capture/part_file.h"

namespace platform {

namespace {

constexpr std::size_t kTraceBufferBytes = 1 << 16;

// The timer's and the speaker's ports, named at the end of their lines.
const char* PortName(Word port) {
  switch (port) {
    case 0x40: return " timer-0";
    case 0x41: return " timer-1";
    case 0x42: return " timer-2";
    case 0x43: return " timer-control";
    case 0x61: return " speaker";
    default: return "";
  }
}

}  // namespace

std::string TraceRegisters(const Registers& regs) {
  // Ten fields of 7 characters and 9 spaces make 79, so the text fits with its terminator.
  char text[96];
  std::snprintf(text, sizeof text, "ax=%04x bx=%04x cx=%04x dx=%04x bp=%04x si=%04x di=%04x ds=%04x es=%04x fl=%04x",
                regs.ax, regs.bx, regs.cx, regs.dx, regs.bp, regs.si, regs.di, regs.ds, regs.es, regs.flags);
  return text;
}

// Lines are buffered, so a write error may surface here only some lines after the first one lost.
void TraceWriter::check() {
  if (!out_) throw ProgramExit{kExitFailure, StreamFailure(out_, name_)};
}

void TraceWriter::on_interrupt(Byte number, const Registers& in, const Registers& out, std::uint64_t time_ns) {
  char head[48];
  std::snprintf(head, sizeof head, "%llu int %02x in ", static_cast<unsigned long long>(time_ns), number);
  out_ << head << TraceRegisters(in) << " out " << TraceRegisters(out) << '\n';
  check();
}

// A write of 36h to port 43h at 500 ns gives "500 out 0043 36 timer-control".
void TraceWriter::on_port(bool write, Word port, Byte value, std::uint64_t time_ns) {
  char line[64];
  std::snprintf(line, sizeof line, "%llu %s %04x %02x%s\n", static_cast<unsigned long long>(time_ns),
                write ? "out" : "in", port, value, PortName(port));
  out_ << line;
  check();
}

void TraceWriter::on_key(KeyStroke key, std::uint64_t time_ns) {
  char line[48];
  std::snprintf(line, sizeof line, "%llu key %02x%02x\n", static_cast<unsigned long long>(time_ns), key.scan,
                key.character);
  out_ << line;
  check();
}

void TraceWriter::on_tick(std::uint64_t time_ns) {
  char line[40];
  std::snprintf(line, sizeof line, "%llu irq 00\n", static_cast<unsigned long long>(time_ns));
  out_ << line;
  check();
}

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd), buffer_(kTraceBufferBytes) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdStreamBuf::~FdStreamBuf() { drain(); }

// Repeats after partial writes until the buffer is empty. Once an error is kept, nothing more is
// written and pending bytes are dropped.
bool FdStreamBuf::drain() {
  const char* at = pbase();
  while (at < pptr() && error_ == 0) {
    const ssize_t written = write(fd_, at, static_cast<std::size_t>(pptr() - at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in and the loop cannot spin.
      error_ = written < 0 ? errno : EIO;
      break;
    }
    at += written;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An eof argument asks only for room; there is no character to store.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdStreamBuf::sync() { return drain() ? 0 : -1; }

std::string StreamFailure(const std::ostream& out, const std::string& name) {
  const auto* buffer = dynamic_cast<const FdStreamBuf*>(out.rdbuf());
  const int error = buffer && buffer->error() != 0 ? buffer->error() : EIO;
  return "cannot write " + name + ": " + std::strerror(error);
}

namespace {

std::unique_ptr<WholeFile> OpenTraceFile(const std::string& path, bool stderr_open) {
  if (path == "-") {
    // A closed standard error (kept on /dev/null since) would swallow the trace.
    if (!stderr_open || fcntl(STDERR_FILENO, F_GETFD) == -1)
      throw std::runtime_error(std::string("cannot write the trace to standard error: ") + std::strerror(EBADF));
    return nullptr;
  }
  return std::make_unique<WholeFile>(path);
}

}  // namespace

TraceFile::TraceFile(const std::string& path, bool stderr_open)
    : file_(OpenTraceFile(path, stderr_open)),
      name_(path == "-" ? "the trace to standard error" : path),
      buffer_(file_ ? file_->fd() : STDERR_FILENO),
      stream_(&buffer_) {}

// Defined here because unique_ptr needs the complete WholeFile to delete it, and the header only
// declares that class.
TraceFile::~TraceFile() = default;

void TraceFile::finish() {
  // The flush must precede the commit, or the last buffered lines would be missing from the file.
  stream_.flush();
  if (!stream_) {
    discard();
    throw std::runtime_error(StreamFailure(stream_, name_));
  }
  if (file_) {
    file_->commit();
    file_.reset();
  }
}

void TraceFile::discard() { file_.reset(); }

}  // namespace platform
