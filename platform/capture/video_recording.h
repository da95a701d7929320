// A video recording of the run with its sound (MP4, WebM or MKV), as the host sees it. The
// encoders live in the video module (video_output.h), which holds FFmpeg's libraries and is
// loaded only when a run records a video, so that no other run loads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/sound_bus.h"
#include "platform/video/frame_bus.h"

namespace platform {

// One output on both of a run's buses: it must be added to the frame bus and the sound bus.
// The file is put in place when the sound ends, after the pictures. What it throws
// (std::runtime_error "cannot write PATH: REASON") ends the recording, and its part file goes.
class VideoRecording : public FrameOutput, public SoundOutput {
 public:
  virtual const std::string& path() const = 0;
  // The pictures have ended: end_ns() is where the recording ends on machine time.
  virtual bool pictures_finished() const = 0;
  virtual std::uint64_t end_ns() const = 0;
  // The file is in place.
  virtual bool finished() const = 0;
  virtual std::uint64_t frames_written() const = 0;
};

// Opens a new part file beside `path` (a name that VideoRecordingName() takes) and the
// encoders, for frames of `width` x `height` (both even). Throws std::runtime_error
// "cannot write PATH: REASON" when the file cannot be made, `path` is not a regular file,
// or the video module or an encoder is missing.
std::unique_ptr<VideoRecording> OpenVideoRecording(const std::string& path, int width, int height);

// The video module's entry point, looked up by this name: the recording, or null with the
// reason in `error`.
using OpenVideoRecordingFunction = VideoRecording* (*)(const std::string& path, int width, int height,
                                                       std::string& error);
inline constexpr const char* kOpenVideoRecordingSymbol = "lumarc_open_video_recording";
inline constexpr const char* kVideoModuleFile = "liblumarc_video.so";

}  // namespace platform
