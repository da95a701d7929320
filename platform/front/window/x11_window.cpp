// Apart from the rest of the window: the X headers define macros (None, Status) that clash
// with the project's names.
#include "x11_window.h"

#include <atomic>
#include <string>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

std::atomic<bool> display_lost{false};
std::atomic<unsigned long> watched_window{0};

// The connection broke. Returning, instead of exiting, leaves the connection marked dead:
// further Xlib calls on it fail at once.
int OnIoError(Display*) {
  display_lost = true;
  return 0;
}
void OnIoErrorExit(Display*, void*) { display_lost = true; }

// A request failed. The watched window unknown to the server means it is gone; other
// errors (a focus refused without a window manager) are not fatal.
int OnError(Display*, XErrorEvent* error) {
  const bool no_such_window = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (no_such_window && error->resourceid == watched_window.load()) display_lost = true;
  return 0;
}

// The window's X11 display and window; false when it is not on X11.
bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool WatchX11DisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return false;
  watched_window = info.info.x11.window;
  XSetIOErrorHandler(OnIoError);
  XSetIOErrorExitHandler(info.info.x11.display, OnIoErrorExit, nullptr);
  XSetErrorHandler(OnError);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

int X11ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return -1;
  return ConnectionNumber(info.info.x11.display);
}

void X11FollowWithoutWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  Display* display = info.info.x11.display;
  // A window manager owns the selection WM_Sn of its screen.
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != 0) return;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &width, &height);
  XWindowAttributes now;
  if (!XGetWindowAttributes(display, info.info.x11.window, &now)) return;
  if (now.x == x && now.y == y && now.width == width && now.height == height) return;
  XMoveResizeWindow(display, info.info.x11.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
}

bool X11DisplayLost() { return display_lost.load(); }

void NoteX11Event(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched_window.load()) display_lost = true;
}

}  // namespace platform
