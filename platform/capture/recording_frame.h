// A recording's frame: every picture of a run laid out on one frame size for the whole
// file, sharp (docs/recording.md), for the GIF and the video recordings alike.
#pragma once

#include <vector>

#include "platform/video/frame_diff.h"
#include "platform/video/scan_out.h"

namespace platform {

class RecordingFrame {
 public:
  // A frame of `width` x `height` palette indices, all 0.
  RecordingFrame(int width, int height);

  // Lays the `changed` part of `picture` onto the frame; returns the frame's part it drew.
  // Mode 13h's 320x200 on 640x400 doubles each pixel both ways; the text mode's 720x400 on
  // 640 columns leaves out the ninth column of each 9-dot cell, so its characters keep
  // their 8-dot font cells; any other size takes the pixel under each frame pixel.
  PixelRect lay_out(const ScreenPicture& picture, const PixelRect& changed);
  // The whole of `picture`.
  void lay_out(const ScreenPicture& picture) { lay_out(picture, PixelRect{0, 0, picture.width, picture.height}); }
  // The frame's layout is for pictures of this size (0 x 0 before the first).
  bool laid_for(const ScreenPicture& picture) const {
    return picture.width == laid_width_ && picture.height == laid_height_;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const Byte* pixels() const { return pixels_.data(); }  // row by row

 private:
  int width_;
  int height_;
  std::vector<Byte> pixels_;
  std::vector<int> source_x_;  // for each of the frame's columns, the picture's column shown there
  std::vector<int> source_y_;  // and for each of its rows, the picture's row
  int laid_width_ = 0;
  int laid_height_ = 0;
};

}  // namespace platform
