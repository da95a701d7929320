// Where the screen's picture goes in a window: its rectangle for a window size, a picture
// size and a pixel aspect, and the window's size at start.
#pragma once

#include "platform/video/scan_out.h"

namespace platform {

enum class PictureAspect {
  Vga4x3,  // as a VGA monitor showed every mode: the picture 4:3 (a 13h pixel 5 wide, 6 high)
  Square,  // square pixels: the picture has the shape of its pixels (8:5 for 13h)
};

struct PictureLayout {
  // Where the picture goes, centred; the rest of the window is black. Empty (zero width
  // or height) when the window has no room at all.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// The largest picture of the aspect that the window holds, centred, for a screen picture
// of picture_width x picture_height pixels.
PictureLayout FitPicture(int window_width, int window_height, int picture_width, int picture_height,
                         PictureAspect aspect);

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Four times the picture (1280x960 at 4:3), or three, two or one times when the usable
// part of the desktop is smaller; on a desktop smaller still, the largest picture it holds.
WindowSize InitialWindowSize(int usable_width, int usable_height, PictureAspect aspect);

// The rows [first, end) of `next` that a window showing `shown` must draw anew: every row
// for a new size or palette, else the first to the last row that differs.
struct RowSpan {
  int first = 0;
  int end = 0;
  bool empty() const { return first >= end; }
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};
RowSpan ChangedRows(const ScreenPicture& shown, const ScreenPicture& next);

}  // namespace platform
