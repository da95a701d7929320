// Between the window front end and the window module, which alone holds the window
// library: what the window's thread may ask of the run, and the module's one entry point.
// The module is loaded only when a window is wanted, so everything it calls on the front
// end's side goes through virtual functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/run/key_table.h"
#include "platform/front/window/geometry.h"
#include "platform/pc/machine.h"
#include "platform/run/session.h"
#include "platform/video/scan_out.h"

namespace platform {

// What the window shows: the monitor's picture and whether the mouse pointer is on it.
struct WindowFrame {
  ScreenPicture picture;
  bool pointer_shown = false;
};

// The title for a program `name` in `status`.
inline std::string WindowTitle(const std::string& name, const SessionStatus& status) {
  if (status.ended)
    return name + " (ended with exit status " + std::to_string(status.exit_status) +
           ": any key or closing the window ends)";
  if (status.paused) return name + " (paused: Alt+Pause resumes)";
  if (status.fast_forward && status.waiting_for_key) return name + " (fast-forward; waiting for a key)";
  if (status.fast_forward) return name + " (fast-forward)";
  if (status.waiting_for_key) return name + " (waiting for a key)";
  return name;
}

// The window's thread's side of the run.
class WindowControls {
 public:
  // A key went down (or repeats) or up at keyboard position `usage` (a USB HID usage, the
  // numbering of the window library's scancodes), with the shift state at the event. Keys
  // for the program go to it, Ctrl-Break too; pause and fast-forward are done by the run.
  // Returns what else the window must do: ToggleFullscreen, Screenshot or None.
  virtual KeyAction key_event(int usage, const ShiftState& shift, bool down, bool repeat) = 0;
  // The keyboard's modifiers and locks as they stand.
  virtual void set_shift_state(const ShiftState& shift) = 0;
  virtual void set_mouse_input(const Machine::MouseInput& input) = 0;
  virtual void set_fast_forward(bool on) = 0;
  // Ends the program as a stop signal does (the window was closed).
  virtual void stop() = 0;
  // The newest frame, into `out`, when one came after the last taken. False otherwise.
  virtual bool take_frame(WindowFrame& out) = 0;
  virtual SessionStatus status() = 0;
  // Saves the newest frame as a numbered screenshot; says on standard error where.
  virtual void save_screenshot(const std::string& dir, const std::string& name) = 0;

 protected:
  ~WindowControls() = default;
};

struct WindowDisplaySettings {
  std::string title;  // the program's name; also names its screenshots
  PictureAspect aspect = PictureAspect::Vga4x3;
  bool fullscreen = false;
  bool close_at_end = false;  // close when the program ends instead of showing how it ended
  std::string capture_dir = ".";
};

// The window itself: drawing and events, on the thread that made it.
class WindowDisplay {
 public:
  virtual ~WindowDisplay() = default;
  // Makes the window's thread look at the hand-over again; any thread may call it.
  virtual void wake() = 0;
  // The run's next samples (48 kHz, mono), to be heard in step with the picture; called on
  // the program's thread. A display without sound lets them go.
  virtual void play_sound(const std::int16_t* /*samples*/, std::size_t /*count*/) {}
  // Shows the frames and passes events on until the program has ended and the window is
  // done (at once with close_at_end, else at a key or a close), or the display is lost.
  // Returns empty, or why the display was lost.
  virtual std::string run(WindowControls& controls) = 0;
};

// The module's entry point, looked up by this name: opens the window, or gives nothing
// and says why not.
using OpenWindowDisplayFunction = WindowDisplay* (*)(const WindowDisplaySettings& settings, std::string& why_not);
inline constexpr const char* kOpenWindowDisplaySymbol = "lumarc_open_window_display";
inline constexpr const char* kWindowModuleFile = "liblumarc_window.so";

}  // namespace platform
