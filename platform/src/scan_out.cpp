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
  if (machine.video_mode() == kMode13h) {
    Resize(out, kScreenWidth, kScreenHeight);
    std::memcpy(out.pixels.data(), machine.video_window(), kScreenBytes);
    return;
  }
  // The text screen is not emulated yet: the monitor shows black.
  Resize(out, kTextPictureWidth, kTextPictureHeight);
  std::fill(out.pixels.begin(), out.pixels.end(), Byte{0});
}

}  // namespace platform
