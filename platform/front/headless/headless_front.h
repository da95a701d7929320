// The headless front end: the run on virtual time, with no window and no keyboard; what it
// adds is its snapshots, PNG pictures of the screen at the moments asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run/session.h"
#include "platform/video/scan_out.h"

namespace platform {

struct SnapshotSettings {
  std::string dir;  // empty: no named snapshots
  std::vector<std::uint64_t> at_ns;
  // Snapshots as numbered screenshot pairs in capture_dir, named after the program,
  // instead of by their moment in dir.
  bool numbered = false;
  std::string capture_dir = ".";
  std::string program_name = "screen";
};

// Takes the snapshots: wait-NN.png at each key wait, close.png before the graphics close,
// t-NNNNNNms.png at the times asked for and end.png at the end.
class HeadlessFront final : public SessionWatcher {
 public:
  explicit HeadlessFront(SnapshotSettings settings);

  void on_key_wait(const Machine& machine) override;
  void on_graphics_close(const Machine& machine) override;
  std::uint64_t on_time(const Machine& machine) override;
  // end.png, the screen the program left. Throws ProgramExit when it cannot be written.
  void on_program_end(const Machine& machine) override;

  // The files written, in order; a numbered screenshot counts once, by its picture.
  const std::vector<std::string>& snapshots() const { return snapshots_; }

 private:
  void snapshot(const Machine& machine, const std::string& name);

  SnapshotSettings settings_;
  std::vector<std::uint64_t> due_;  // snapshot times, earliest last
  std::vector<std::string> snapshots_;
  ScreenPicture picture_;  // the latest snapshot's
};

}  // namespace platform
