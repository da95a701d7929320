// The window front end: the run in real time, the program on a thread of its own, and the
// calling thread keeping the window (its events, the keys, presenting the frames). The
// window itself lives in a module (liblumarc_window.so), loaded only when a window is
// wanted, so that a run without one never loads the window library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/front/window/window_display.h"
#include "platform/run/options.h"
#include "platform/run/session.h"

namespace platform {

class WindowFront final : public WindowControls, public FrameOutput, public SoundOutput, public WallClock {
 public:
  // Opens the window when a display is available (DISPLAY or WAYLAND_DISPLAY is set, the
  // window module loads and the video system starts); otherwise nothing, and `why_not`
  // says why.
  static std::unique_ptr<WindowFront> Open(const WindowDisplaySettings& settings, std::string& why_not);
  // On any display, a stand-in one in tests.
  explicit WindowFront(std::unique_ptr<WindowDisplay> display);
  WindowFront(const WindowFront&) = delete;
  WindowFront& operator=(const WindowFront&) = delete;
  ~WindowFront() override;

  // What the session needs of a window: its clock, its keyboard, a wake of the window
  // when the run's status changes. `settings` gets them.
  void configure(SessionSettings& settings);
  // Runs `program` in `session` (made with configure()) on a thread of its own and shows
  // it until the program has ended and the window is done with. A lost display stops a
  // running program and ends the run with kExitFailure.
  SessionOutcome run(Session& session, void (*program)());

  // --- WindowControls: the window's thread
  KeyAction key_event(int usage, const ShiftState& shift, bool down, bool repeat) override;
  void set_shift_state(const ShiftState& shift) override;
  void set_mouse_input(const Machine::MouseInput& input) override;
  void set_fast_forward(bool on) override;
  void stop() override;
  bool take_frame(WindowFrame& out) override;
  SessionStatus status() override;
  void save_screenshot(const std::string& dir, const std::string& name) override;

  // --- FrameOutput, SoundOutput and WallClock: the program's thread
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override;
  void end(const ScreenPicture& last, std::uint64_t time_ns, bool differs) override;
  // The samples to the display, or silence in their place while muted.
  void play(const std::int16_t* samples, std::size_t count, std::uint64_t first) override;
  std::int64_t now_ns() override;
  void sleep_until(std::int64_t due_ns) override;
  void wake() override;

 private:
  std::unique_ptr<WindowDisplay> display_;
  Session* session_ = nullptr;

  std::mutex mutex_;
  std::condition_variable woken_;  // the program's thread sleeping to keep real time
  bool wake_pending_ = false;
  ScreenPicture frame_;  // the newest frame
  bool frame_new_ = false;
  bool pointer_taken_ = false;  // the pointer as the window last took it
  std::vector<std::int16_t> silence_;  // the program's thread's
};

// The window unless `options` ask for a headless run. Without a display, says so on
// standard error in one line, and gives nothing: the run goes on headless.
std::unique_ptr<WindowFront> OpenWindowUnlessHeadless(const std::string& program_name, const HostOptions& options);

}  // namespace platform
