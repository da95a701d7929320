/*
 * Feeds a scripted set of keys to a machine and saves pictures of its screen, with no window or
 * keyboard involved. The constructor splits the script into keys with a time and keys that answer
 * a wait. on_time works off the pictures and keys that have fallen due and returns when the next
 * one is, while on_key_wait serves a program that has stopped for input. Both timed lists are kept
 * latest first, so work is taken from the back.
 */
#include "platform/host/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "platform/capture/gif_recorder.h"
#include "platform/capture/png_writer.h"
#include "platform/capture/screenshot.h"
#include "platform/host/run_program.h"

namespace platform {

std::string SnapshotPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

HeadlessHost::HeadlessHost(HeadlessSettings settings) : settings_(std::move(settings)) {
  for (const ScriptedKey& key : settings_.keys.keys) {
    if (key.at_ns)
      timed_.push_back(key);
    else
      at_wait_.push_back(key);
  }
  // Earliest last, so that the next one is popped from the back; equal times keep their order.
  std::reverse(timed_.begin(), timed_.end());
  // Keys A and B, both set for 5 ms, stand as B, A after the reversal. The stable sort leaves them
  // so, and A is popped and pressed first.
  sort_timed();
  shots_due_ = settings_.snapshot_at_ns;
  std::sort(shots_due_.begin(), shots_due_.end(), std::greater<>());
}

namespace {

void Press(Machine& machine, const ScriptedKey& key) {
  if (key.ctrl_break)
    machine.press_ctrl_break();
  else
    machine.press_key(key.key);
}

// Names a picture by whole milliseconds, cutting off the rest: 1,500,900,000 ns gives
// t-001500ms.png.
std::string TimeName(std::uint64_t ns) {
  char name[40];
  std::snprintf(name, sizeof name, "t-%06llums.png", static_cast<unsigned long long>(ns / 1'000'000));
  return name;
}

}  // namespace

void HeadlessHost::sort_timed() {
  std::stable_sort(timed_.begin(), timed_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return *a.at_ns > *b.at_ns; });
}

// Gives kNever when neither a key nor a picture is pending.
std::uint64_t HeadlessHost::next_wake() const {
  std::uint64_t wake = kNever;
  if (!timed_.empty()) wake = std::min(wake, *timed_.back().at_ns);
  if (!shots_due_.empty()) wake = std::min(wake, shots_due_.back());
  return wake;
}

std::uint64_t HeadlessHost::on_time(Machine& machine) {
  std::uint64_t now = machine.now_ns();
  // Pictures go before keys, so one due at the same instant as a key shows the screen before that
  // key is pressed. The name takes the time asked for, even when the call comes later.
  while (!shots_due_.empty() && shots_due_.back() <= now) {
    snapshot(machine, TimeName(shots_due_.back()));
    shots_due_.pop_back();
  }
  while (!timed_.empty() && *timed_.back().at_ns <= now) {
    Press(machine, timed_.back());
    timed_.pop_back();
  }
  return next_wake();
}

void HeadlessHost::on_key_wait(Machine& machine) {
  ++key_waits_;
  char name[32];
  std::snprintf(name, sizeof name, "wait-%02d.png", key_waits_);
  // Taken before any key is pressed, so the picture holds the screen the program is waiting on.
  snapshot(machine, name);
  // Keys without a time are used up first, one for each wait; automatic keys only start after
  // them.
  if (!at_wait_.empty()) {
    Press(machine, at_wait_.front());
    at_wait_.pop_front();
    return;
  }
  if (settings_.keys.auto_keys) {
    ScriptedKey space{KeyStroke{0x20, 0x39}, false, machine.now_ns() + kAutoKeyDelayNs};
    // Put at the front, the automatic key is pressed after scripted keys that share its time.
    timed_.insert(timed_.begin(), space);
    sort_timed();
    return;
  }
  // With timed keys still pending the wait simply goes on until on_time presses one. With none
  // left it could never end, so the program is ended instead.
  if (timed_.empty()) {
    machine.end_program(kExitScriptEnded,
                        "the program waits for a key, but the key script has no more "
                        "(add keys with --keys, or use --keys auto)");
  }
}

void HeadlessHost::on_graphics_close(Machine& machine) { snapshot(machine, "close.png"); }

void HeadlessHost::on_retrace(Machine& machine) {
  if (!settings_.recorder) return;
  try {
    settings_.recorder->add_frame(RetraceTimeNs(machine.retraces()), machine.video_window(), machine.palette());
  } catch (const std::exception& e) {
    // RunProgram catches ProgramExit, so a recording failure has to take that form to become a
    // message and exit status 1.
    throw ProgramExit{1, e.what()};
  }
}

void HeadlessHost::snapshot(const Machine& machine, const std::string& name) {
  if (settings_.snapshot_dir.empty() && !settings_.numbered_snapshots) return;
  try {
    // Numbered pictures ignore `name`: SaveScreenshot gives back the path that is recorded.
    if (settings_.numbered_snapshots) {
      snapshots_.push_back(SaveScreenshot(settings_.capture_dir, settings_.program_name, machine.video_window(),
                                          machine.palette())
                               .picture);
      return;
    }
    std::string path = SnapshotPath(settings_.snapshot_dir, name);
    WriteIndexedPng(path, machine.video_window(), kScreenWidth, kScreenHeight, machine.palette());
    snapshots_.push_back(path);
  } catch (const std::exception& e) {
    throw ProgramExit{1, e.what()};
  }
}

}  // namespace platform
