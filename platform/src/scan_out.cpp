/*
 * Makes a picture of the machine's screen: its palette with, in mode 13h, a copy of the video
 * window, or in any other mode zero pixels at the text picture's size.
 */
#include "platform/scan_out.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr Byte kMode13h = 0x13;

void Resize(ScreenPicture& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

}  // namespace

void ScanOut(const Machine& machine, std::uint64_t /*frame*/, ScreenPicture& out) {
  out.palette = machine.palette();
  if (const Byte* pixels = ScanOutInPlace(machine)) {
    Resize(out, kScreenWidth, kScreenHeight);
    std::memcpy(out.pixels.data(), pixels, kScreenBytes);
    return;
  }
  // The text screen is not emulated yet: the monitor shows black.
  Resize(out, kTextPictureWidth, kTextPictureHeight);
  std::fill(out.pixels.begin(), out.pixels.end(), Byte{0});
}

// Null in any mode but 13h, which is what sends ScanOut to the black picture; otherwise the window
// itself, not a copy.
const Byte* ScanOutInPlace(const Machine& machine) {
  return machine.video_mode() == kMode13h ? machine.video_window() : nullptr;
}

bool ScanOutFollowsTime(const Machine& machine) { return machine.video_mode() != kMode13h; }

}  // namespace platform
