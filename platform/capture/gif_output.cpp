#include "platform/capture/gif_output.h"

namespace platform {

const Byte* GifOutput::frame_of(const ScreenPicture& picture) {
  if (fits(picture)) return picture.pixels.data();
  black_.assign(static_cast<std::size_t>(recorder_.width()) * static_cast<std::size_t>(recorder_.height()), 0);
  return black_.data();
}

bool GifOutput::fits(const ScreenPicture& picture) const {
  return picture.width == recorder_.width() && picture.height == recorder_.height();
}

void GifOutput::show(const ScreenPicture& picture, std::uint64_t time_ns) {
  recorder_.add_frame(time_ns, frame_of(picture), picture.palette);
  fitted_before_ = fits(picture);
}

void GifOutput::show_change(const ScreenPicture& picture, const ScreenChange& change, std::uint64_t time_ns) {
  // The change is known only between pictures that the recording holds as they are.
  if (!fitted_before_ || !fits(picture)) return show(picture, time_ns);
  recorder_.add_frame(time_ns, picture.pixels.data(), picture.palette, change.pixels);
}

void GifOutput::finish(std::uint64_t end_ns, const ScreenPicture& last) {
  recorder_.finish(end_ns, frame_of(last), last.palette);
}

}  // namespace platform
