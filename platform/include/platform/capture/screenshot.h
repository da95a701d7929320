// Numbered screenshots: each one the 320x200 picture as the program drew it, with its
// palette, and the 4:3 view that a VGA monitor showed, as 1600x1200 (each pixel 5 x 6).
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/video_data.h"

namespace platform {

inline constexpr int kViewScaleX = 5;
inline constexpr int kViewScaleY = 6;

struct ScreenshotPaths {
  std::string picture;  // NAME-0001.png, 320x200
  std::string view;     // NAME-0001-4x3.png, 1600x1200
};

// `file` in `dir`: the name alone when `dir` is empty.
std::string PathInDir(const std::string& dir, const std::string& file);

// The number after the highest that `dir` already holds for `name` ("demo-0007.png" or
// "demo-0007-4x3.png" makes 8); 1 for none.
int NextScreenshotNumber(const std::string& dir, const std::string& name);

// Saves the screen (320 x 200 palette indices) as the next numbered pair in `dir`, which
// must exist. Never overwrites a file: a number taken meanwhile moves on to the next one.
// Throws std::runtime_error with the reason when a file cannot be written.
ScreenshotPaths SaveScreenshot(const std::string& dir, const std::string& name, const Byte* pixels,
                               const Palette& palette);

}  // namespace platform
