/*
 * Scans the screen out at a retrace and passes on the first picture, then only those that differ
 * from the last shown.
 */
#include "platform/retrace_sink.h"

#include <utility>

namespace platform {

void RetraceSink::on_retrace(const Machine& machine) {
  if (outputs_.empty()) return;
  ScanOut(machine, machine.retraces(), scanned_);
  if (shown_any_ && scanned_ == shown_) return;
  // The old picture goes to scanned_, where the next scan overwrites it.
  std::swap(shown_, scanned_);
  shown_any_ = true;
  const std::uint64_t time_ns = RetraceTimeNs(machine.retraces());
  for (FrameOutput* output : outputs_) output->show(shown_, time_ns);
}

const ScreenPicture& RetraceSink::scan_now(const Machine& machine) {
  ScanOut(machine, machine.retraces(), scanned_);
  return scanned_;
}

}  // namespace platform
