// The recording as one of a run's frame outputs: each changed picture of the retrace sink
// goes into the GIF.
#pragma once

#include <cstdint>

#include "platform/capture/gif_recorder.h"
#include "platform/retrace_sink.h"

namespace platform {

class GifOutput final : public FrameOutput {
 public:
  explicit GifOutput(GifRecorder& recorder) : recorder_(recorder) {}

  // Throws std::runtime_error when the file cannot be written.
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override;
  void show_change(const ScreenPicture& picture, const ScreenChange& change, std::uint64_t time_ns) override;
  // Ends the recording at `end_ns` with `last`, the screen at the end of the run.
  void finish(std::uint64_t end_ns, const ScreenPicture& last);

 private:
  bool fits(const ScreenPicture& picture) const;
  const Byte* frame_of(const ScreenPicture& picture);

  GifRecorder& recorder_;
  std::vector<Byte> black_;  // what a picture of another size than the recording's shows
  bool fitted_before_ = false;  // the picture given before had the recording's size
};

}  // namespace platform
