// Records what the monitor shows as an animated GIF: one frame per retrace in which the
// screen or the palette changed (changes less than 2 cs apart share a frame, since viewers
// slow shorter delays down), each carrying only the changed rectangle, with delays that
// follow the machine's clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/capture/gif_lzw.h"
#include "platform/video/frame_diff.h"
#include "platform/types.h"
#include "platform/pc/video_data.h"

struct GifFileType;

namespace platform {

// GIF delays are in centiseconds. Each frame's delay is its end time in whole centiseconds
// minus the previous frame's, so rounding never accumulates: the delays add up to the
// recording's length, rounded down to a centisecond.
constexpr std::uint64_t GifCentiseconds(std::uint64_t ns) { return ns / 10'000'000u; }

class GifRecorder {
 public:
  // Opens a new part file beside `path` for writing; the recording appears at `path` only
  // when finish() completes it, so an interrupted run leaves a whole file or none. `start_ns`
  // is the machine time at which the recording begins. Throws std::runtime_error naming the
  // file and the reason when it cannot be written or `path` is not a regular file.
  GifRecorder(std::string path, std::uint64_t start_ns, int width = 320, int height = 200);
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  // Without finish(), the partial file is removed.
  ~GifRecorder();

  // The frame that a retrace at machine time `time_ns` shows: `pixels` (width * height
  // palette indices) and the DAC. Recorded, and true returned, when it differs from the
  // last one recorded. Throws std::runtime_error when the file cannot be written.
  bool add_frame(std::uint64_t time_ns, const Byte* pixels, const Palette& palette);
  // The same, told where the frame differs: `changed` holds every pixel of `pixels` that
  // differs from the frame given before. Only that part is compared and copied.
  bool add_frame(std::uint64_t time_ns, const Byte* pixels, const Palette& palette, const PixelRect& changed);

  // Ends the last frame at `end_ns` and puts the file in place. `pixels` and `palette`
  // are the screen at the end: the last frame when it differs from the one before (shown
  // for at least 2 cs, so the file may last that much longer), the single frame of a run
  // that had no retrace.
  void finish(std::uint64_t end_ns, const Byte* pixels, const Palette& palette);

  const std::string& path() const { return path_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool recording() const { return gif_ != nullptr; }  // neither finished nor failed
  int frames_written() const { return frames_written_; }
  std::uint64_t total_delay_cs() const { return total_delay_cs_; }
  // Where the recording ends on machine time: its start and its delays.
  std::uint64_t end_ns() const { return (start_cs_ + total_delay_cs_) * 10'000'000u; }

 private:
  void begin(const Palette& palette);
  void write_pending(std::uint64_t end_cs);
  void write_image(const PixelRect& rect, std::uint64_t delay_cs);
  // giflib's output: the bytes into file_, the first failure's errno kept.
  static int WriteBytes(GifFileType* gif, const unsigned char* bytes, int count);
  // Why a write failed: the system's reason when it refused one, else giflib's.
  std::string reason(int gif_error) const;
  [[noreturn]] void fail(const std::string& what, int gif_error);
  void close_and_remove();

  std::string path_;
  std::string partial_path_;
  int width_;
  int height_;
  std::FILE* file_ = nullptr;      // the part file, written through its buffer
  int write_errno_ = 0;            // why the first write that failed did
  GifFileType* gif_ = nullptr;
  bool begun_ = false;             // the screen descriptor is out, shown_ holds a frame
  std::uint64_t start_cs_ = 0;
  std::vector<Byte> shown_;        // the last frame recorded
  Palette global_palette_{};       // the first frame's palette, the file's colour table
  Palette palette_{};              // the last frame's palette
  PixelRect pending_;              // the part of shown_ still to be written
  std::uint64_t pending_start_cs_ = 0;  // when the pending frame began to show
  GifLzwEncoder lzw_;
  std::vector<Byte> encoded_;      // a frame's compressed data
  int frames_written_ = 0;
  std::uint64_t total_delay_cs_ = 0;
};

}  // namespace platform
