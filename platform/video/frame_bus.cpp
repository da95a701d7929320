#include "platform/video/frame_bus.h"

namespace platform {

void RetraceSink::on_retrace(const Machine& machine) {
  if (outputs_.empty()) return;
  const ScreenChange change = shown_.update(machine, machine.retraces());
  if (!change.any()) return;
  const std::uint64_t time_ns = RetraceTimeNs(machine.retraces());
  for (FrameOutput* output : outputs_) output->show_change(shown_.picture(), change, time_ns);
}

const ScreenPicture& RetraceSink::scan_now(const Machine& machine) {
  ScanOut(machine, machine.retraces(), scanned_);
  return scanned_;
}

}  // namespace platform
