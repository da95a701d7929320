// Runs the machine on virtual time: no sleeping, keys from a script, snapshots on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run/key_script.h"
#include "platform/pc/machine.h"
#include "platform/video/scan_out.h"

namespace platform {

class RetraceSink;

struct HeadlessSettings {
  KeyScript keys;
  std::string snapshot_dir;  // empty: no snapshots
  std::vector<std::uint64_t> snapshot_at_ns;
  // Snapshots as numbered screenshot pairs in capture_dir, named after the program,
  // instead of by their moment in snapshot_dir.
  bool numbered_snapshots = false;
  std::string capture_dir = ".";
  std::string program_name = "screen";
  RetraceSink* sink = nullptr;  // given every retrace; owned by the caller
};

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(HeadlessSettings settings);

  void on_retrace(Machine& machine) override;
  std::uint64_t on_time(Machine& machine) override;
  void on_key_wait(Machine& machine) override;
  bool wants_retraces() const override;  // only to hand them to a sink with outputs
  void on_graphics_close(Machine& machine) override;
  // The program has ended, however it ended: end.png, the screen it left. Throws
  // ProgramExit when the snapshot cannot be written.
  void on_program_end(const Machine& machine);

  const std::vector<std::string>& snapshots() const { return snapshots_; }

 private:
  void snapshot(const Machine& machine, const std::string& name);

  HeadlessSettings settings_;
  KeyFeed keys_;
  std::vector<std::uint64_t> shots_due_;  // snapshot times, earliest last
  std::vector<std::string> snapshots_;
  ScreenPicture picture_;  // the latest snapshot's
};

}  // namespace platform
