// What an X window needs beyond SDL: losing the display (the server gone, the connection
// killed, the window destroyed from outside) is noticed instead of ending the process the
// way Xlib's default handlers do, and fullscreen works without a window manager.
#pragma once

#include <SDL.h>

namespace platform {

// Watches the display of `window` when it is an X window; false for any other kind.
bool WatchX11DisplayLoss(SDL_Window* window);
// The descriptor of the X connection of `window`; -1 when it is not an X window.
int X11ConnectionFd(SDL_Window* window);
// Without a window manager nobody carries out a switch to fullscreen: gives the X window
// the position and size that SDL has given `window`, when it is an X window and no window
// manager runs.
void X11FollowWithoutWindowManager(SDL_Window* window);
// The display connection broke, or the watched window was destroyed.
bool X11DisplayLost();
// Notes a window event of the X server that destroys the watched window.
void NoteX11Event(const SDL_Event& event);

}  // namespace platform
