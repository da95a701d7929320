#include "platform/front/headless/headless_front.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "platform/capture/png_writer.h"
#include "platform/capture/screenshot.h"
#include "platform/run_program.h"
#include "platform/video/frame_bus.h"
#include "platform/video/scan_out.h"

namespace platform {

HeadlessHost::HeadlessHost(HeadlessSettings settings) : settings_(std::move(settings)), keys_(settings_.keys) {
  shots_due_ = settings_.snapshot_at_ns;
  std::sort(shots_due_.begin(), shots_due_.end(), std::greater<>());
}

namespace {

std::string TimeName(std::uint64_t ns) {
  char name[40];
  std::snprintf(name, sizeof name, "t-%06llums.png", static_cast<unsigned long long>(ns / 1'000'000));
  return name;
}

}  // namespace

std::uint64_t HeadlessHost::on_time(Machine& machine) {
  const std::uint64_t now = machine.now_ns();
  while (!shots_due_.empty() && shots_due_.back() <= now) {
    snapshot(machine, TimeName(shots_due_.back()));
    shots_due_.pop_back();
  }
  const std::uint64_t next_key = keys_.on_time(machine);
  return shots_due_.empty() ? next_key : std::min(next_key, shots_due_.back());
}

void HeadlessHost::on_key_wait(Machine& machine) {
  char name[32];
  std::snprintf(name, sizeof name, "wait-%02d.png", machine.key_waits());
  snapshot(machine, name);
  if (!keys_.on_key_wait(machine) && keys_.exhausted()) {
    machine.end_program(kExitScriptEnded,
                        "the program waits for a key, but the key script has no more "
                        "(add keys with --keys, or use --keys auto)");
  }
}

bool HeadlessHost::wants_retraces() const { return settings_.sink && settings_.sink->has_outputs(); }

void HeadlessHost::on_graphics_close(Machine& machine) { snapshot(machine, "close.png"); }

void HeadlessHost::on_program_end(const Machine& machine) {
  if (!settings_.numbered_snapshots) snapshot(machine, "end.png");
}

void HeadlessHost::on_retrace(Machine& machine) {
  if (!settings_.sink) return;
  try {
    settings_.sink->on_retrace(machine);
  } catch (const std::exception& e) {
    throw ProgramExit{kExitFailure, e.what()};
  }
}

void HeadlessHost::snapshot(const Machine& machine, const std::string& name) {
  if (settings_.snapshot_dir.empty() && !settings_.numbered_snapshots) return;
  try {
    ScanOut(machine, machine.retraces(), picture_);
    if (settings_.numbered_snapshots) {
      snapshots_.push_back(SaveScreenshot(settings_.capture_dir, settings_.program_name, picture_).picture);
      return;
    }
    std::string path = PathInDir(settings_.snapshot_dir, name);
    WriteIndexedPng(path, picture_.pixels.data(), picture_.width, picture_.height, picture_.palette);
    snapshots_.push_back(path);
  } catch (const std::exception& e) {
    throw ProgramExit{kExitFailure, e.what()};
  }
}

}  // namespace platform
