// The video module: the run as a video file with its sound, through FFmpeg's libraries.
// MP4 (H.264 and AAC) and WebM (VP9 and Opus) for sharing, MKV (FFV1 and FLAC) for exact
// archives. The frames are the recording's 640x400 pictures (recording_frame.h) shown at
// 4:3, each from the machine time of the retrace that brought it; the sound is the sound
// bus's samples, the same as a WAV recording's. Written whole or not at all (part_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/capture/video_recording.h"

namespace platform {

// The containers a video recording can be, by the file name's end in any case: ".mp4",
// ".webm", ".mkv"; null for any other name.
struct VideoFormat;
const VideoFormat* VideoFormatFor(std::string_view path);

// The recording in the video module.
class VideoOutput final : public VideoRecording {
 public:
  // Opens a new part file beside `path` (which must end as VideoFormatFor() knows) and the
  // encoders, for frames of `width` x `height` (both even). Throws std::runtime_error
  // "cannot write PATH: REASON" when the file cannot be made, `path` is not a regular
  // file, or the libraries lack an encoder.
  VideoOutput(std::string path, int width, int height);
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;
  // Unfinished, the part file is removed.
  ~VideoOutput() override;

  // --- FrameOutput: each picture is held until the next, which gives its duration. Throw
  // std::runtime_error when the file cannot be written; the recording has then failed.
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override;
  void show_change(const ScreenPicture& picture, const ScreenChange& change, std::uint64_t time_ns) override;
  // The pictures end at `time_ns`; a `last` that differs from the picture before shows
  // from then to the next retrace.
  void end(const ScreenPicture& last, std::uint64_t time_ns, bool differs) override;

  // --- SoundOutput
  void play(const std::int16_t* samples, std::size_t count, std::uint64_t first) override;
  // The sound lasts as long as the pictures, once they have ended.
  std::uint64_t sound_until_ns(std::uint64_t run_end_ns) const override;
  // Ends the sound at `until_ns` and puts the file in place.
  void end_sound(std::uint64_t until_ns) override;

  const std::string& path() const override { return path_; }
  bool pictures_finished() const override { return pictures_finished_; }
  std::uint64_t end_ns() const override { return end_ns_; }
  bool finished() const override { return finished_; }
  std::uint64_t frames_written() const override { return frames_written_; }

 private:
  struct Encoders;
  // Takes the `changed` part of `picture`, shown from machine time `time_ns`.
  void add(const ScreenPicture& picture, const PixelRect& changed, std::uint64_t time_ns);

  std::string path_;
  std::unique_ptr<Encoders> encoders_;  // null once finished or failed
  bool pictures_finished_ = false;
  bool finished_ = false;
  std::uint64_t end_ns_ = 0;  // where the pictures end, once they have
  std::uint64_t frames_written_ = 0;
};

}  // namespace platform
