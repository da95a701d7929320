// Runs the machine in a window, in real time. The program runs with the machine on a
// thread of its own; the thread that calls run() keeps the window: its events, the keys,
// and presenting the frames that the machine hands over. The window itself lives in a
// module of its own (liblumarc_window.so), loaded only when a window is wanted, so that a
// run without one never loads the window library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/run/key_script.h"
#include "platform/run/options.h"
#include "platform/front/window/window_display.h"
#include "platform/pc/machine.h"

namespace platform {

class RetraceSink;

struct WindowSettings {
  WindowDisplaySettings display;
  KeyScript keys;  // scripted keys, as in a headless run but on real time
};

class WindowHost {
 public:
  // Opens the window when a display is available (DISPLAY or WAYLAND_DISPLAY is set, the
  // window module loads and the video system starts); otherwise nothing, and `why_not`
  // says why.
  static std::unique_ptr<WindowHost> Open(WindowSettings settings, std::string& why_not);
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  ~WindowHost();

  // What the machine has in a window: a mouse driver.
  static void Configure(MachineConfig& config);

  // Attaches itself to `machine`, runs `program` on its own thread, and shows it until it
  // has ended and the window is done with. It ends as the program ended: returns when the
  // program returned and rethrows what it threw (a ProgramExit: 255 after a close or a
  // stop signal). A lost display ends a running program with a ProgramExit of status 1.
  // `sink` is given every retrace and hands changed frames to the run's outputs.
  void run(Machine& machine, void (*program)(), RetraceSink& sink);

 private:
  WindowHost(WindowSettings settings, std::unique_ptr<WindowDisplay> display);
  WindowSettings settings_;
  std::unique_ptr<WindowDisplay> display_;
};

// Where the window module is looked for, in order: next to the executable, in the
// installed layout's library directory relative to it, beside the library that holds the
// host (a program built against an installed Lumarc), where this build made it (a program
// that adds Lumarc's sources), and where it was to be installed.
std::vector<std::string> WindowModuleCandidates(const std::string& executable_dir, const std::string& library_dir);

// The window unless `options` ask for a headless run. Without a display, says so on
// standard error in one line, and gives nothing: the run goes on headless.
std::unique_ptr<WindowHost> OpenWindowUnlessHeadless(const std::string& program_name,
                                                     const HostOptions& options);

// The window's hotkeys, for --help.
std::string WindowHotkeysHelp();

}  // namespace platform
