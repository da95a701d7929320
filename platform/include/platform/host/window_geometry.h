// Where the 320x200 screen goes in a window: the picture's rectangle for a window size
// and a pixel aspect, and the window's size at start.
#pragma once

namespace platform {

enum class PictureAspect {
  Vga4x3,  // as a VGA monitor showed mode 13h: the picture 4:3, each pixel 5 wide, 6 high
  Square,  // square pixels: the picture 8:5
};

struct PictureLayout {
  // Where the picture goes, centred; the rest of the window is black. Empty (zero width
  // or height) when the window has no room at all.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The screen is first enlarged by these whole multiples with nearest-neighbour, to the
  // smallest size that is at least the picture's, then smoothed down to the picture. So
  // every screen pixel is a sharp block, and the blend at a block's edge is at most one
  // window pixel wide. Both are 1 for an empty picture.
  int prescale_x = 1;
  int prescale_y = 1;
  // The smooth step is the identity: the picture is an exact multiple of 320x200.
  bool exact() const { return width == 320 * prescale_x && height == 200 * prescale_y; }
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// The largest picture of the aspect that the window holds, centred.
PictureLayout FitPicture(int window_width, int window_height, PictureAspect aspect);

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Four times the picture (1280x960 at 4:3), or three, two or one times when the usable
// part of the desktop is smaller; on a desktop smaller still, the largest picture it holds.
WindowSize InitialWindowSize(int usable_width, int usable_height, PictureAspect aspect);

}  // namespace platform
