// The recording as one of a run's frame outputs: each changed picture of the retrace sink
// goes into the GIF, laid out on one frame size for the whole file.
#pragma once

#include <cstdint>

#include "platform/capture/gif_recorder.h"
#include "platform/capture/recording_frame.h"
#include "platform/video/frame_bus.h"

namespace platform {

// Every picture is shown sharp at 640x400: mode 13h's 320x200 with each pixel doubled both
// ways, the text mode's 720x400 with the ninth column of each 9-dot cell left out, so its
// characters keep their 8-dot font cells. Any other size takes the pixel under each.
inline constexpr int kRecordingWidth = 640;
inline constexpr int kRecordingHeight = 400;

class GifOutput final : public FrameOutput {
 public:
  // The recording's frames are `recorder`'s size.
  explicit GifOutput(GifRecorder& recorder);

  // Throws std::runtime_error when the file cannot be written.
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override;
  void show_change(const ScreenPicture& picture, const ScreenChange& change, std::uint64_t time_ns) override;
  // Ends the recording at `end_ns` with `last`, the screen at the end of the run, as its
  // last frame when it differs from the one before.
  void finish(std::uint64_t end_ns, const ScreenPicture& last);
  // The run's end finishes the recording, unless writing it failed before.
  void end(const ScreenPicture& last, std::uint64_t time_ns, bool differs) override;
  // The recording is in place.
  bool finished() const { return finished_; }

 private:
  GifRecorder& recorder_;
  RecordingFrame frame_;
  bool finished_ = false;
};

}  // namespace platform
