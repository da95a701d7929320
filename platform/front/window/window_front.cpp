/*
 * Runs a session on a worker thread while the calling thread stays in the display's loop, and
 * carries data between the two. Pictures pass through one slot under mutex_: show() overwrites it
 * and take_frame() marks it taken, so a slow window skips frames instead of falling behind. Input
 * goes straight to the session and sound straight to the display. The session has to be made from
 * settings that went through configure(), since its clock and its status callback come from there.
 */
#include "platform/front/window/window_front.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <utility>

#include "platform/capture/screenshot.h"
#include "platform/run/host_module.h"
#include "platform/run/real_time_pacer.h"

namespace platform {

namespace {

// Loads the window module once; it stays loaded for the life of the process.
OpenWindowDisplayFunction LoadWindowModule(std::string& why_not) {
  // Only a successful load is remembered: after a failure this stays null and the next call tries
  // again.
  static OpenWindowDisplayFunction open = nullptr;
  if (open) return open;
  open = reinterpret_cast<OpenWindowDisplayFunction>(
      LoadHostModule(kWindowModuleFile, kOpenWindowDisplaySymbol, "the window module", why_not));
  if (!open) why_not = "cannot open a window: " + why_not;
  return open;
}

}  // namespace

std::unique_ptr<WindowFront> WindowFront::Open(const WindowDisplaySettings& settings, std::string& why_not) {
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset, so no module is loaded for it.
  if (!(x_display && *x_display) && !(wayland_display && *wayland_display)) {
    why_not = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  const OpenWindowDisplayFunction open = LoadWindowModule(why_not);
  if (!open) return nullptr;
  std::unique_ptr<WindowDisplay> display(open(settings, why_not));
  if (!display) return nullptr;
  return std::make_unique<WindowFront>(std::move(display));
}

WindowFront::WindowFront(std::unique_ptr<WindowDisplay> display) : display_(std::move(display)) {}

WindowFront::~WindowFront() = default;

void WindowFront::configure(SessionSettings& settings) {
  settings.wall_clock = this;
  settings.real_time = true;
  settings.keyboard = true;
  settings.machine.mouse_driver = true;  // a window has a mouse
  // The callback and the clock both refer to this object, so it must outlive the session that uses
  // them.
  settings.on_status_change = [this] { display_->wake(); };
}

SessionOutcome WindowFront::run(Session& session, void (*program)()) {
  // Set before the worker starts, because play() and the window's calls use session_ without a
  // null check.
  session_ = &session;
  session.frames().add_output(*this);
  session.sound().add_output(*this);
  SessionOutcome outcome;
  std::thread worker([&] { outcome = session.run(program); });
  const std::string lost = display_->run(*this);
  // A display lost after the program had ended doesn't count as a failure: the session's own
  // outcome is returned.
  const bool lost_while_running = !lost.empty() && !session.status().ended;
  if (lost_while_running) session.stop();
  // The worker writes the local `outcome`, so it is read or replaced only after the join.
  worker.join();
  // The program was still running: it was stopped, and the run failed.
  if (lost_while_running) outcome = SessionOutcome{kExitFailure, {lost}};
  return outcome;
}

// --- the window's thread

KeyAction WindowFront::key_event(int usage, const ShiftState& shift, bool down, bool repeat) {
  return session_->key_event(usage, shift, down, repeat);
}
void WindowFront::set_shift_state(const ShiftState& shift) { session_->set_shift_state(shift); }
void WindowFront::set_mouse_input(const Machine::MouseInput& input) { session_->set_mouse(input); }
void WindowFront::set_fast_forward(bool on) { session_->set_fast_forward(on); }
void WindowFront::stop() { session_->stop(); }
SessionStatus WindowFront::status() { return session_->status(); }

bool WindowFront::take_frame(WindowFrame& out) {
  // Asked before locking, so mutex_ isn't held during the call into the session.
  const bool pointer = session_->status().pointer_shown;
  std::lock_guard<std::mutex> lock(mutex_);
  // A pointer change alone also counts as a new frame. Then out.picture is left untouched, so the
  // caller should pass the same WindowFrame each time.
  if (!frame_new_ && pointer == pointer_taken_) return false;
  if (frame_new_) out.picture = frame_;  // copy-assignment keeps the vector's storage
  out.pointer_shown = pointer;
  frame_new_ = false;
  pointer_taken_ = pointer;
  return true;
}

void WindowFront::save_screenshot(const std::string& dir, const std::string& name) {
  // Held through the save so that show() can't replace frame_ halfway; a failed save is only
  // reported.
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    const ScreenshotPaths paths = SaveScreenshot(dir, name, frame_);
    std::cerr << name << ": screenshot " << paths.picture << " and " << paths.view << "\n";
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
  }
}

// --- the program's thread

void WindowFront::show(const ScreenPicture& picture, std::uint64_t /*time_ns*/) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = picture;
    // Wakes the window only for the first frame since the last take: three frames in a row give
    // one wake.
    tell = !std::exchange(frame_new_, true);
  }
  if (tell) display_->wake();
}

void WindowFront::end(const ScreenPicture& last, std::uint64_t time_ns, bool /*differs*/) {
  // Always: the window may have shown nothing yet.
  show(last, time_ns);
}

void WindowFront::play(const std::int16_t* samples, std::size_t count, std::uint64_t /*first*/) {
  if (session_->status().muted) {
    // Muted sound keeps its length, so the display still receives `count` samples and its queue
    // fills at the same pace.
    silence_.assign(count, 0);
    samples = silence_.data();
  }
  display_->play_sound(samples, count);
}

std::int64_t WindowFront::now_ns() { return SteadyNowNs(); }

void WindowFront::sleep_until(std::int64_t due_ns) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto due = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due_ns));
  // The flag makes a wake() that came before the sleep end it at once, and lets a spurious wake-up
  // go back to waiting.
  woken_.wait_until(lock, due, [this] { return wake_pending_; });
  wake_pending_ = false;
}

void WindowFront::wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, or the notification could fall between the sleeper's check and its wait
    // and be lost.
    wake_pending_ = true;
  }
  woken_.notify_all();
}

std::unique_ptr<WindowFront> OpenWindowUnlessHeadless(const std::string& program_name, const HostOptions& options) {
  if (options.headless) return nullptr;
  WindowDisplaySettings settings;
  settings.title = program_name;
  settings.aspect = options.square_pixels ? PictureAspect::Square : PictureAspect::Vga4x3;
  settings.fullscreen = options.fullscreen;
  settings.close_at_end = options.close_at_end;
  settings.capture_dir = options.capture_dir;
  std::string why_not;
  std::unique_ptr<WindowFront> window = WindowFront::Open(settings, why_not);
  if (!window) std::cerr << program_name << ": " << why_not << "; running headless\n";
  return window;
}

}  // namespace platform
