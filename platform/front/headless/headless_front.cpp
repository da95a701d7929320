/*
 * Saves the machine's screen as PNG files at the moments the run reports through the on_ methods.
 * They go through snapshot(), which scans the screen into one reused picture and records the path
 * written. on_time() also works down the list of times asked for and returns the next one due, or
 * kNever.
 */
#include "platform/front/headless/headless_front.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "platform/capture/png_writer.h"
#include "platform/capture/screenshot.h"

namespace platform {

namespace {

// Whole milliseconds, rounded down: 1500999999 ns gives t-001500ms.png.
std::string TimeName(std::uint64_t ns) {
  char name[40];
  std::snprintf(name, sizeof name, "t-%06llums.png", static_cast<unsigned long long>(ns / 1'000'000));
  return name;
}

}  // namespace

HeadlessFront::HeadlessFront(SnapshotSettings settings) : settings_(std::move(settings)) {
  due_ = settings_.at_ns;
  // Latest first, so that the next time due is popped off the back.
  std::sort(due_.begin(), due_.end(), std::greater<>());
  due_.erase(std::unique(due_.begin(), due_.end()), due_.end());  // one snapshot a moment
}

std::uint64_t HeadlessFront::on_time(const Machine& machine) {
  // Times passed together are saved from the same screen: due at 5 and 8 ms with the clock at 9
  // ms, both are taken now.
  while (!due_.empty() && due_.back() <= machine.now_ns()) {
    snapshot(machine, TimeName(due_.back()));
    due_.pop_back();
  }
  return due_.empty() ? kNever : due_.back();
}

void HeadlessFront::on_key_wait(const Machine& machine) {
  char name[32];
  std::snprintf(name, sizeof name, "wait-%02d.png", machine.key_waits());
  snapshot(machine, name);
}

void HeadlessFront::on_graphics_close(const Machine& machine) { snapshot(machine, "close.png"); }

void HeadlessFront::on_program_end(const Machine& machine) {
  if (!settings_.numbered) snapshot(machine, "end.png");
}

void HeadlessFront::snapshot(const Machine& machine, const std::string& name) {
  // Numbered mode needs no dir and ignores `name`.
  if (settings_.dir.empty() && !settings_.numbered) return;
  try {
    ScanOut(machine, machine.retraces(), picture_);
    if (settings_.numbered) {
      snapshots_.push_back(SaveScreenshot(settings_.capture_dir, settings_.program_name, picture_).picture);
      return;
    }
    const std::string path = PathInDir(settings_.dir, name);
    WriteIndexedPng(path, picture_.pixels.data(), picture_.width, picture_.height, picture_.palette);
    // A name written again (two times in one millisecond) is one snapshot, the later.
    snapshots_.erase(std::remove(snapshots_.begin(), snapshots_.end(), path), snapshots_.end());
    snapshots_.push_back(path);
  } catch (const std::exception& e) {
    // A picture that cannot be saved ends the program with exit status 1.
    throw ProgramExit{kExitFailure, e.what()};
  }
}

}  // namespace platform
