#include "platform/capture/gif_output.h"

namespace platform {

const Byte* GifOutput::frame_of(const ScreenPicture& picture) {
  if (picture.width == recorder_.width() && picture.height == recorder_.height()) return picture.pixels.data();
  black_.assign(static_cast<std::size_t>(recorder_.width()) * static_cast<std::size_t>(recorder_.height()), 0);
  return black_.data();
}

void GifOutput::show(const ScreenPicture& picture, std::uint64_t time_ns) {
  recorder_.add_frame(time_ns, frame_of(picture), picture.palette);
}

void GifOutput::finish(std::uint64_t end_ns, const ScreenPicture& last) {
  recorder_.finish(end_ns, frame_of(last), last.palette);
}

}  // namespace platform
