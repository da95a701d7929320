// Numbered screenshots: each one the picture as the monitor received it (320x200 in mode
// 13h, 720x400 in text mode), with its palette, and the 4:3 view that a VGA monitor showed,
// as 1600x1200 (each mode-13h pixel 5 x 6).
#pragma once

#include <string>

#include "platform/video/scan_out.h"
#include "platform/types.h"
#include "platform/pc/video_data.h"

namespace platform {

inline constexpr int kViewWidth = 1600;
inline constexpr int kViewHeight = 1200;

struct ScreenshotPaths {
  std::string picture;  // NAME-0001.png, at the picture's size
  std::string view;     // NAME-0001-4x3.png, 1600x1200
};

// `file` in `dir`: the name alone when `dir` is empty.
std::string PathInDir(const std::string& dir, const std::string& file);

// The number after the highest that `dir` already holds for `name` ("demo-0007.png" or
// "demo-0007-4x3.png" makes 8); 1 for none.
int NextScreenshotNumber(const std::string& dir, const std::string& name);

// Saves `picture` as the next numbered pair in `dir`, which must exist. Never overwrites a
// file: a number taken meanwhile moves on to the next one. Throws std::runtime_error with
// the reason when a file cannot be written.
ScreenshotPaths SaveScreenshot(const std::string& dir, const std::string& name, const ScreenPicture& picture);


}  // namespace platform
