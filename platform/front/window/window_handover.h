// The hand-over between a window's two threads. The program runs with the machine on a
// thread of its own and reaches the window only through this: the frames it shows, the
// keys, pointer and modifiers that the user gives, pause, fast-forward, keeping real time,
// stopping, and how the program ended. The window's thread draws and reads events and
// calls the other half. Nothing here knows the window library.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/run/key_script.h"
#include "platform/run/real_time_pacer.h"
#include "platform/front/window/window_display.h"
#include "platform/pc/machine.h"
#include "platform/video/frame_bus.h"

namespace platform {

// The PC's scan code of the key at a keyboard position (a USB HID usage), for the keys
// held down; 0 for a position the PC's keyboard doesn't have.
Byte HeldScanCode(int usage);

class WindowHandover final : public Host, public FrameOutput, public WindowControls {
 public:
  // `wake` is called from the program's thread whenever there is something new for the
  // window (a frame, a change of status); it must return at once.
  WindowHandover(const KeyScript& keys, std::function<void()> wake);
  WindowHandover(const WindowHandover&) = delete;
  WindowHandover& operator=(const WindowHandover&) = delete;
  ~WindowHandover() override;

  // Attaches to `machine`, hands `sink`'s changed frames to the window, and starts
  // `program` on its own thread.
  void start(Machine& machine, void (*program)(), RetraceSink& sink);
  // Waits for the program's thread, detaches, and ends as the program ended: returns when
  // it returned, rethrows what it threw.
  void finish();

  // --- the window's thread
  KeyAction key_event(int usage, KeyModifiers modifiers, bool down, bool repeat) override;
  void set_shift_flags(Byte flags) override;
  void set_mouse_input(const Machine::MouseInput& input) override;
  void set_fast_forward(bool on) override;
  void stop() override;
  bool take_frame(WindowFrame& out) override;
  WindowStatus status() override;
  void save_screenshot(const std::string& dir, const std::string& name) override;

  // --- the program's thread: the machine's hooks and the sink's output
  void on_retrace(Machine& machine) override;
  std::uint64_t on_time(Machine& machine) override { return script_.on_time(machine); }
  void on_key_wait(Machine& machine) override;
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override;

 private:
  void hand_over_input(Machine& machine);
  void keep_pace(Machine& machine);
  void note_end(int exit_status, const Machine& machine);
  void wake_window() { wake_(); }

  std::function<void()> wake_;
  Machine* machine_ = nullptr;
  RetraceSink* sink_ = nullptr;
  std::thread worker_;
  std::exception_ptr outcome_;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable pace_wake_;  // the program's thread sleeping to keep real time
  WindowFrame frame_;
  bool frame_new_ = false;
  WindowStatus status_;
  std::deque<ScriptedKey> keys_;  // the user's, for the program's thread to press
  std::array<bool, 128> held_{};
  Byte shift_flags_ = 0;
  Machine::MouseInput mouse_;
  bool input_changed_ = false;

  // The program's thread only.
  KeyFeed script_;  // on real time; when the script has no more, the keyboard is the user's
  RealTimePacer pacer_;
  bool pacer_restart_ = true;
};

}  // namespace platform
