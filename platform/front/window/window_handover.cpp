#include "platform/front/window/window_handover.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <utility>

#include "platform/capture/screenshot.h"
#include "platform/run_program.h"

namespace platform {

namespace {

// The longest that the program's thread sleeps without looking whether it must stop: a
// stop signal sets only a flag.
constexpr std::chrono::milliseconds kLongestSleep{50};

}  // namespace

Byte HeldScanCode(int usage) {
  // Keys whose make code the BIOS words don't tell: modifiers, locks, F11, F12, keypad 5.
  switch (usage) {
    case 0xE0:  // left Ctrl
    case 0xE4:  // right Ctrl
      return 0x1D;
    case 0xE1:  // left Shift
      return 0x2A;
    case 0xE5:  // right Shift
      return 0x36;
    case 0xE2:  // left Alt
    case 0xE6:  // right Alt
      return 0x38;
    case 0x39:  // Caps Lock
      return 0x3A;
    case 0x53:  // Num Lock
      return 0x45;
    case 0x47:  // Scroll Lock
      return 0x46;
    case key_usage::kF1 + 10:
      return 0x57;
    case key_usage::kF12:
      return 0x58;
    case key_usage::kKeypad5:
      return 0x4C;
    default:
      break;
  }
  const MappedKey mapped = MapHostKey(usage, KeyModifiers{});
  return mapped.action == KeyAction::Key ? static_cast<Byte>(mapped.key.scan & 0x7Fu) : Byte{0};
}

WindowHandover::WindowHandover(const KeyScript& keys, std::function<void()> wake)
    : wake_(std::move(wake)), script_(keys) {}

WindowHandover::~WindowHandover() {
  if (!worker_.joinable()) return;
  stop();
  worker_.join();
  machine_->attach_host(nullptr);
}

void WindowHandover::start(Machine& machine, void (*program)(), RetraceSink& sink) {
  machine_ = &machine;
  sink_ = &sink;
  sink.add_output(*this);
  machine.attach_host(this);
  worker_ = std::thread([this, program] {
    int code = 0;
    try {
      program();
    } catch (const ProgramExit& exit) {
      code = exit.code;
      outcome_ = std::current_exception();
    } catch (...) {
      code = kExitFailure;
      outcome_ = std::current_exception();
    }
    note_end(code, *machine_);
  });
}

void WindowHandover::finish() {
  worker_.join();
  machine_->attach_host(nullptr);
  if (outcome_) std::rethrow_exception(outcome_);
}

// The screen as the program left it (it may have written after the last retrace).
void WindowHandover::note_end(int exit_status, const Machine& machine) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ScanOut(machine, machine.retraces(), frame_.picture);
    frame_.pointer_shown = machine.host_pointer_wanted();
    frame_new_ = true;
    status_.ended = true;
    status_.exit_status = exit_status;
    status_.stopped = machine.stop_requested();
    status_.waiting_for_key = false;
  }
  wake_window();
}

// --- the window's thread

KeyAction WindowHandover::key_event(int usage, KeyModifiers modifiers, bool down, bool repeat) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const Byte scan = HeldScanCode(usage); scan != 0 && held_[scan] != down) {
    held_[scan] = down;
    input_changed_ = true;
  }
  if (!down) {
    // Fast-forward lasts while F12 is held.
    if (usage == key_usage::kF12) status_.fast_forward = false;
    return KeyAction::None;
  }
  const MappedKey mapped = MapHostKey(usage, modifiers);
  switch (mapped.action) {
    case KeyAction::None:
      break;
    case KeyAction::Key:
      keys_.push_back(ScriptedKey{mapped.key, false, std::nullopt});  // repeats too: the PC's keyboard repeats
      break;
    case KeyAction::CtrlBreak:
      if (!repeat) keys_.push_back(ScriptedKey{{}, true, std::nullopt});
      break;
    case KeyAction::TogglePause:
      if (repeat) break;
      status_.paused = !status_.paused;
      pace_wake_.notify_all();
      break;
    case KeyAction::FastForward:
      status_.fast_forward = true;
      pace_wake_.notify_all();
      break;
    case KeyAction::ToggleFullscreen:
    case KeyAction::Screenshot:
      return repeat ? KeyAction::None : mapped.action;
  }
  return KeyAction::None;
}

void WindowHandover::set_shift_flags(Byte flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shift_flags_ == flags) return;
  shift_flags_ = flags;
  input_changed_ = true;
}

void WindowHandover::set_mouse_input(const Machine::MouseInput& input) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mouse_ == input) return;
  mouse_ = input;
  input_changed_ = true;
}

void WindowHandover::set_fast_forward(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_.fast_forward = on;
  pace_wake_.notify_all();
}

void WindowHandover::stop() {
  if (machine_) machine_->request_stop();
  std::lock_guard<std::mutex> lock(mutex_);
  pace_wake_.notify_all();
}

bool WindowHandover::take_frame(WindowFrame& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!frame_new_) return false;
  out = frame_;  // copy-assignment keeps the vector's storage
  frame_new_ = false;
  return true;
}

WindowStatus WindowHandover::status() {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void WindowHandover::save_screenshot(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    const ScreenshotPaths paths = SaveScreenshot(dir, name, frame_.picture);
    std::cerr << name << ": screenshot " << paths.picture << " and " << paths.view << "\n";
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
  }
}

// --- the program's thread

void WindowHandover::on_retrace(Machine& machine) {
  try {
    sink_->on_retrace(machine);
  } catch (const std::exception& e) {
    throw ProgramExit{kExitFailure, e.what()};
  }
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool pointer = machine.host_pointer_wanted();
    if (pointer != frame_.pointer_shown) {
      frame_.pointer_shown = pointer;
      tell = !std::exchange(frame_new_, true);
    }
    // A wait ends when the program reads the key or does anything else.
    if (status_.waiting_for_key && !machine.in_key_wait()) {
      status_.waiting_for_key = false;
      tell = true;
    }
  }
  if (tell) wake_window();
  hand_over_input(machine);
  keep_pace(machine);
}

void WindowHandover::on_key_wait(Machine& machine) {
  script_.on_key_wait(machine);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.waiting_for_key = true;
  }
  wake_window();
}

void WindowHandover::show(const ScreenPicture& picture, std::uint64_t /*time_ns*/) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_.picture = picture;
    tell = !std::exchange(frame_new_, true);
  }
  if (tell) wake_window();
}

void WindowHandover::hand_over_input(Machine& machine) {
  std::deque<ScriptedKey> keys;
  std::optional<std::array<bool, 128>> held;
  Byte shift_flags = 0;
  Machine::MouseInput mouse;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keys.swap(keys_);
    if (input_changed_) {
      held = held_;
      shift_flags = shift_flags_;
      mouse = mouse_;
      input_changed_ = false;
    }
  }
  if (held) {
    for (std::size_t scan = 0; scan < held->size(); ++scan) machine.set_key_held(static_cast<Byte>(scan), (*held)[scan]);
    machine.set_shift_flags(shift_flags);
    machine.set_mouse_input(mouse);
  }
  // Through the script, as the user's key answers the wait instead of the auto key. A key
  // is dropped when the BIOS buffer is full, as on the PC.
  for (const ScriptedKey& key : keys) script_.press(machine, key);
}

// Sleeps until the wall clock reaches the retrace's machine time, or while paused. A
// fast-forward doesn't wait, except while the program waits for a key: then the machine's
// clock keeps real time, so that a wait lasts as long on the machine as for the user.
void WindowHandover::keep_pace(Machine& machine) {
  const std::uint64_t retrace_ns = RetraceTimeNs(machine.retraces());
  std::unique_lock<std::mutex> lock(mutex_);
  while (!machine.stop_requested()) {
    if (status_.paused) {
      pacer_restart_ = true;
      pace_wake_.wait_for(lock, kLongestSleep);
      continue;
    }
    if (status_.fast_forward && !machine.in_key_wait()) {
      pacer_restart_ = true;
      break;
    }
    const std::int64_t now = SteadyNowNs();
    if (pacer_restart_) {
      pacer_.restart(retrace_ns, now);
      pacer_restart_ = false;
    }
    const std::int64_t due = pacer_.due_wall_ns(retrace_ns, now);
    if (due <= now) break;
    pace_wake_.wait_for(lock, std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(due - now), kLongestSleep));
  }
  lock.unlock();
  if (machine.stop_requested()) machine.end_program(255);
}

}  // namespace platform
