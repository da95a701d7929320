/*
 * Hands the screen to the outputs: at a retrace only when the tracker reports a change, at the end
 * in any case.
 */
#include "platform/video/frame_bus.h"

#include <exception>

namespace platform {

void FrameBus::on_retrace(const Machine& machine) {
  if (outputs_.empty()) return;
  const ScreenChange change = shown_.update(machine, machine.retraces());
  if (!change.any()) return;
  const std::uint64_t time_ns = RetraceTimeNs(machine.retraces());
  for (FrameOutput* output : outputs_) output->show_change(shown_.picture(), change, time_ns);
}

void FrameBus::end(const Machine& machine, std::uint64_t time_ns) {
  const ScreenPicture& last = scan_now(machine);
  // scan_now fills scanned_ and leaves shown_ alone, so this still compares with the picture last
  // handed on at a retrace.
  const bool differs = last != shown_.picture();
  std::exception_ptr failure;
  for (FrameOutput* output : outputs_) {
    try {
      output->end(last, time_ns, differs);
    } catch (...) {
      // Of several failures the first is the one rethrown.
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

const ScreenPicture& FrameBus::scan_now(const Machine& machine) {
  ScanOut(machine, machine.retraces(), scanned_);
  return scanned_;
}

}  // namespace platform
