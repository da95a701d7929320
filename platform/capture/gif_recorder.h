// Records what the monitor shows as an animated GIF: one frame per retrace in which the
// screen or the palette changed (changes less than 2 cs apart share a frame, since viewers
// slow shorter delays down), each carrying only what changed (gif_frame.h), with delays
// that follow the machine's clock. A long recording's frames are compressed on several
// threads, the file the same byte for byte whatever their number.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/gif_compressor.h"
#include "platform/capture/gif_frame.h"
#include "platform/video/frame_diff.h"
#include "platform/types.h"
#include "platform/pc/video_data.h"

namespace platform {

// GIF delays are in centiseconds. Each frame's delay is its end time in whole centiseconds
// minus the previous frame's, so rounding never accumulates: the delays add up to the
// recording's length, rounded down to a centisecond.
constexpr std::uint64_t GifCentiseconds(std::uint64_t ns) { return ns / 10'000'000u; }

// The threads that compress a recording's frames: LUMARC_GIF_THREADS (1 to 64; 1 for the
// recording's own thread alone), or else the machine's cores, at most 8.
int GifThreadsFromEnvironment();

// A recording's frames are held until they make this many pixels, and compressed at its
// end, on every thread, with the file's table in the order of the colours' use, so that
// the most used colours take the narrowest codes; a longer recording is compressed as it
// goes, on every thread, in the DAC's order.
inline constexpr std::uint64_t kGifHeldPixels = 16'000'000;

struct GifRecorderSettings {
  int threads = GifThreadsFromEnvironment();
  GifFrameStyle style = GifFrameStyle::Smallest;
};

class GifRecorder {
 public:
  // Opens a new part file beside `path` for writing; the recording appears at `path` only
  // when finish() completes it, so an interrupted run leaves a whole file or none. `start_ns`
  // is the machine time at which the recording begins. Throws std::runtime_error naming the
  // file and the reason when it cannot be written or `path` is not a regular file.
  GifRecorder(std::string path, std::uint64_t start_ns, int width = 320, int height = 200,
              GifRecorderSettings settings = {});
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
  bool recording() const { return file_ != nullptr; }  // neither finished nor failed
  int frames_written() const { return frames_written_; }
  std::uint64_t total_delay_cs() const { return total_delay_cs_; }
  // Where the recording ends on machine time: its start and its delays.
  std::uint64_t end_ns() const { return (start_cs_ + total_delay_cs_) * 10'000'000u; }

 private:
  void begin(const Palette& palette);
  void write_pending(std::uint64_t end_cs);
  void queue_frame(const PixelRect& rect, std::uint64_t delay_cs);
  void compress(std::unique_ptr<GifFrameJob> job);
  void drain();
  // Writes the file's start with the held frames' colours in `order`, and the held frames.
  void write_held(const std::array<Byte, 256>& order, bool at_end);
  void write_frame(const GifFrameBytes& frame);
  void write_bytes(const Byte* bytes, std::size_t count, const char* what);
  [[noreturn]] void fail(const std::string& what, int error);
  void close_and_remove();
  // Puts the part file in place, with the file's table cut down to the colours its frames
  // take from it (in a part file of its own, the frames copied after it).
  void put_in_place(bool trimmed_already);

  std::string path_;
  std::string partial_path_;
  int width_;
  int height_;
  GifRecorderSettings settings_;
  std::FILE* file_ = nullptr;      // the part file, written through its buffer
  bool begun_ = false;             // the screen descriptor is out, shown_ holds a frame
  std::uint64_t start_cs_ = 0;
  std::vector<Byte> shown_;        // the last frame recorded
  std::vector<Byte> written_;      // what the frames written so far show
  Palette global_palette_{};       // the first frame's palette, the file's colour table
  Palette palette_{};              // the last frame's palette
  Palette written_palette_{};      // the palette of the last frame written
  PixelRect pending_;              // the part of shown_ still to be written
  std::uint64_t pending_start_cs_ = 0;  // when the pending frame began to show
  bool first_frame_ = true;        // the next frame written is the first
  int file_table_top_ = -1;
  std::array<Byte, 256> file_order_{};  // each DAC entry's place in the file's table        // the highest index a frame takes from the file's table
  std::unique_ptr<GifFrameJob> job_;    // the next frame's
  std::unique_ptr<GifFrameJob> spare_;  // a frame's made, its buffers for a later one
  GifFrameWorkspace workspace_;    // for frames made on this thread
  GifFrameBytes frame_bytes_;
  std::unique_ptr<GifCompressor> compressor_;
  std::vector<std::unique_ptr<GifFrameJob>> held_;  // until the file's start is written
  std::uint64_t held_pixels_ = 0;
  bool streaming_ = false;         // the file's start is written, frames go out as made
  std::vector<Byte> held_bytes_;   // frames made at the end, before the file's start is out
  int frames_written_ = 0;
  std::uint64_t total_delay_cs_ = 0;
};

}  // namespace platform
