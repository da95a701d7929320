/*
 * Finds and loads the window module, opens a display through it and runs a program under that
 * display. Open() goes from the environment check through LoadWindowModule() to the module's entry
 * point, and gives null as soon as one step fails. run() puts a WindowHandover between the
 * program's thread and the display's loop, which stays on the calling thread. It then ends as the
 * program ended, or with kExitFailure when the display was lost first.
 */
#include "platform/front/window/window_host.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/run_program.h"
#include "platform/front/window/window_handover.h"

namespace platform {

namespace {

std::string ExecutableDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  // readlink() adds no terminating zero, so the length comes from its result.
  std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  // For "/prog" this gives an empty string, which still works: the callers add "/" and get a path
  // in the root.
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// The folder of the file that holds this code: the shared host library, or the executable
// it is linked into.
std::string HostLibraryDir() {
  static const int anchor = 0;
  Dl_info info{};
  // The address of a static object lies inside the loaded file that contains it, which is how
  // dladdr() finds that file's name.
  if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return ExecutableDir();
  const std::string file = info.dli_fname;
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

// Loads the window module once; it stays loaded for the life of the process.
OpenWindowDisplayFunction LoadWindowModule(std::string& why_not) {
  static OpenWindowDisplayFunction open = nullptr;
  if (open) return open;
  std::string tried;
  for (const std::string& path : WindowModuleCandidates(ExecutableDir(), HostLibraryDir())) {
    // Only a missing file moves the search on. The first file that exists decides: if it can't be
    // loaded or has no entry point, the later candidates aren't tried.
    if (access(path.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    // RTLD_NOW makes unresolved functions fail here, with a message, instead of at their first
    // call. RTLD_LOCAL keeps the module's symbols from being used to resolve libraries loaded
    // later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      // dlerror() may return null, and a std::string can't be built from that, so the path stands
      // in.
      const char* error = dlerror();
      why_not = "cannot load the window module: " + std::string(error ? error : path);
      return nullptr;
    }
    open = reinterpret_cast<OpenWindowDisplayFunction>(dlsym(module, kOpenWindowDisplaySymbol));
    if (!open) why_not = "cannot load the window module: " + path + " has no entry point";
    return open;
  }
  why_not = std::string("cannot open a window: the window module ") + kWindowModuleFile + " is missing (looked for " +
            tried + ")";
  return nullptr;
}

}  // namespace

// The order is the priority. With "/a" and "/b" as arguments, "/a/liblumarc_window.so" comes first
// and "/b/lumarc/liblumarc_window.so" third, ahead of the two folders fixed at build time.
std::vector<std::string> WindowModuleCandidates(const std::string& executable_dir, const std::string& library_dir) {
  return {executable_dir + "/" + kWindowModuleFile,
          executable_dir + "/" + LUMARC_WINDOW_MODULE_DIR + "/" + kWindowModuleFile,
          library_dir + "/lumarc/" + kWindowModuleFile,
          std::string(LUMARC_WINDOW_MODULE_BUILT) + "/" + kWindowModuleFile,
          std::string(LUMARC_WINDOW_MODULE_INSTALLED) + "/" + kWindowModuleFile};
}

WindowHost::WindowHost(WindowSettings settings, std::unique_ptr<WindowDisplay> display)
    : settings_(std::move(settings)), display_(std::move(display)) {}
WindowHost::~WindowHost() = default;

std::unique_ptr<WindowHost> WindowHost::Open(WindowSettings settings, std::string& why_not) {
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if (!(x_display && *x_display) && !(wayland_display && *wayland_display)) {
    why_not = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  const OpenWindowDisplayFunction open = LoadWindowModule(why_not);
  if (!open) return nullptr;
  std::unique_ptr<WindowDisplay> display(open(settings.display, why_not));
  if (!display) return nullptr;
  // The settings are moved only now, after the entry point has read settings.display.
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(settings), std::move(display)));
}

void WindowHost::Configure(MachineConfig& config) {
  config.mouse_driver = true;
}

void WindowHost::run(Machine& machine, void (*program)(), RetraceSink& sink) {
  WindowDisplay& display = *display_;
  // The handover is a local, so it is gone before display_ and its wake callback can hold a plain
  // reference. If display.run() throws, its destructor stops and joins the program's thread.
  WindowHandover handover(settings_.keys, [&display] { display.wake(); });
  handover.start(machine, program, sink);
  const std::string lost = display.run(handover);
  // Once the program has ended, finish() reports its own result, even if the display was lost
  // afterwards.
  if (lost.empty() || handover.status().ended) return handover.finish();
  // The program was still running: it is stopped, and the run failed.
  handover.stop();
  // Waits for the stopped program and discards what it threw, such as the exit with 255 from
  // keep_pace(), because the lost display is what gets reported.
  try {
    handover.finish();
  } catch (...) {
  }
  throw ProgramExit{kExitFailure, lost};
}

std::unique_ptr<WindowHost> OpenWindowUnlessHeadless(const std::string& program_name, const HostOptions& options) {
  if (options.headless) return nullptr;
  WindowSettings settings;
  settings.display.title = program_name;
  settings.display.aspect = options.square_pixels ? PictureAspect::Square : PictureAspect::Vga4x3;
  settings.display.fullscreen = options.fullscreen;
  settings.display.close_at_end = options.close_at_end;
  settings.display.capture_dir = options.capture_dir;
  settings.keys = options.keys;
  std::string why_not;
  std::unique_ptr<WindowHost> window = WindowHost::Open(std::move(settings), why_not);
  // Not fatal: the null result tells the caller to go on without a window.
  if (!window) std::cerr << program_name << ": " << why_not << "; running headless\n";
  return window;
}

std::string WindowHotkeysHelp() {
  // Nothing ties this text to the key mapping, so a change to the hotkeys has to be repeated here.
  return "In a window (never passed to the program):\n"
         "  Alt+Enter              toggle fullscreen\n"
         "  Ctrl+F5                save a screenshot into the capture directory\n"
         "  Alt+Pause              pause and resume\n"
         "  Alt+F12                fast-forward while held (a key wait still takes real time)\n"
         "Ctrl+Break (Ctrl+Pause) and Ctrl+C are the PC's Ctrl-Break; closing the window\n"
         "ends the program with exit status 255. When the program has ended, the window\n"
         "shows its last screen until a key or a close (not with --close-at-end, nor\n"
         "after a stop signal, which ends the run at once).\n";
}

}  // namespace platform
