#include "platform/capture/gif_output.h"

namespace platform {

GifOutput::GifOutput(GifRecorder& recorder) : recorder_(recorder), frame_(recorder.width(), recorder.height()) {}

void GifOutput::show(const ScreenPicture& picture, std::uint64_t time_ns) {
  frame_.lay_out(picture);
  recorder_.add_frame(time_ns, frame_.pixels(), picture.palette);  // compares the whole frame
}

void GifOutput::show_change(const ScreenPicture& picture, const ScreenChange& change, std::uint64_t time_ns) {
  // A picture of another size is laid out anew; the frame's change is then not known.
  if (!frame_.laid_for(picture)) return show(picture, time_ns);
  recorder_.add_frame(time_ns, frame_.pixels(), picture.palette, frame_.lay_out(picture, change.pixels));
}

void GifOutput::finish(std::uint64_t end_ns, const ScreenPicture& last) {
  frame_.lay_out(last);
  recorder_.finish(end_ns, frame_.pixels(), last.palette);
  finished_ = true;
}

void GifOutput::end(const ScreenPicture& last, std::uint64_t time_ns, bool /*differs*/) {
  if (recorder_.recording()) finish(time_ns, last);
}

}  // namespace platform
