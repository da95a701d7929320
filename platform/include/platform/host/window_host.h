// Runs the machine in a window, in real time. The program runs with the machine on a
// thread of its own; the thread that calls run() keeps the window: its events, the keys,
// and presenting the frame that the machine hands over at each retrace.
#pragma once

#include <memory>
#include <string>

#include "platform/host/key_script.h"
#include "platform/host/options.h"
#include "platform/host/window_geometry.h"
#include "platform/machine.h"

namespace platform {

class RetraceSink;

struct WindowSettings {
  std::string title = "screen";  // the program's name; also names its screenshots
  PictureAspect aspect = PictureAspect::Vga4x3;
  bool fullscreen = false;
  KeyScript keys;                // scripted keys, as in a headless run but on real time
  std::string capture_dir = ".";  // where Ctrl+F5 saves its screenshots
};

// The mouse that a window offers the program's mouse driver. The window library doesn't
// tell how many buttons a mouse has; three is what a desktop mouse has today.
inline constexpr Word kWindowMouseButtons = 3;

class WindowHost {
 public:
  // Opens the window when a display is available (DISPLAY or WAYLAND_DISPLAY is set and
  // the video system starts); otherwise nothing, and `why_not` says why.
  static std::unique_ptr<WindowHost> Open(WindowSettings settings, std::string& why_not);
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  ~WindowHost();

  // What the machine has in a window: a mouse driver.
  static void Configure(MachineConfig& config);

  // Attaches itself to `machine`, runs `program` on its own thread until it ends or the
  // window is closed, and ends as the program ended: it returns when the program returned
  // and rethrows what it threw (a ProgramExit: 255 after a close or a stop signal).
  // `sink` is given every retrace and hands changed frames to the run's outputs.
  void run(Machine& machine, void (*program)(), RetraceSink& sink);

  struct Impl;

 private:
  explicit WindowHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The window unless `options` ask for a headless run. Without a display, says so on
// standard error in one line, and gives nothing: the run goes on headless.
std::unique_ptr<WindowHost> OpenWindowUnlessHeadless(const std::string& program_name,
                                                     const HostOptions& options);

// The window's hotkeys, for --help.
std::string WindowHotkeysHelp();

}  // namespace platform
