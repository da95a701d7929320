// One per run: at each retrace it scans the machine out and hands the picture to every
// output the run has (the window, a recording, the web page) when it changed, and at the
// end the screen as the program left it. No front end decides on its own what a frame is.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/scan_out.h"

namespace platform {

// A place where changed frames go.
class FrameOutput {
 public:
  virtual ~FrameOutput() = default;
  // The monitor shows `picture` from machine time `time_ns` on. Called for the first frame
  // of a run and then only when the picture differs from the one given before.
  virtual void show(const ScreenPicture& picture, std::uint64_t time_ns) = 0;
  // The same, knowing what changed since the picture given before; an output that updates
  // only `change` needs no comparison of its own.
  virtual void show_change(const ScreenPicture& picture, const ScreenChange& /*change*/, std::uint64_t time_ns) {
    show(picture, time_ns);
  }
  // The run has ended at `time_ns` with `last` on the screen, which no retrace may have
  // shown yet (the program drew after the last one). The default shows it when it differs.
  virtual void end(const ScreenPicture& last, std::uint64_t time_ns, bool differs) {
    if (differs) show(last, time_ns);
  }
};

class FrameBus {
 public:
  void add_output(FrameOutput& output) { outputs_.push_back(&output); }
  bool has_outputs() const { return !outputs_.empty(); }

  // The machine has just passed a retrace: scans it out and passes a changed picture on.
  void on_retrace(const Machine& machine);
  // The program has ended at machine time `time_ns`: the screen as it left it, to every
  // output. What an output throws is passed on, after every output has been told.
  void end(const Machine& machine, std::uint64_t time_ns);

  // Scans the machine out now, for a picture outside the retrace rhythm (a snapshot), and
  // returns it; the outputs are not told.
  const ScreenPicture& scan_now(const Machine& machine);

 private:
  std::vector<FrameOutput*> outputs_;
  ScanOutTracker shown_;   // the picture last handed on
  ScreenPicture scanned_;  // the latest scan outside the rhythm
};

}  // namespace platform
