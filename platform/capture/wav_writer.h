// The run's sound as a WAV file: 16-bit mono PCM at 48 kHz, the sound bus's samples on
// machine time, written whole or not at all (part_file.h): the file appears at its name only
// when the recording is finished, also after an interruption, and never through a link, onto
// a FIFO, a device or a directory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/sound_bus.h"

namespace platform {

class WholeFile;

// The 44-byte header of a WAV file of `samples` 16-bit mono samples at 48 kHz.
std::vector<std::uint8_t> WavHeader(std::uint64_t samples);

// The most samples a WAV file holds: its sizes are 32-bit, so about 12 h at 48 kHz.
inline constexpr std::uint64_t kMaxWavSamples = (0xFFFFFFFFull - 36) / 2;

class WavRecorder {
 public:
  // Opens a new part file beside `path`. Throws std::runtime_error "cannot write PATH:
  // REASON" when it cannot be made or `path` is not a regular file.
  explicit WavRecorder(std::string path);
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;
  // Without finish(), the part file is removed.
  ~WavRecorder();

  // Appends samples. Throws std::runtime_error when they cannot be written.
  void write(const std::int16_t* samples, std::size_t count);
  // Ends the recording at `samples` samples (the samples written beyond are left out, and
  // silence makes up any missing) and puts the file in place. Throws std::runtime_error.
  void finish(std::uint64_t samples);

  const std::string& path() const { return path_; }
  bool recording() const { return file_ != nullptr; }  // neither finished nor failed
  std::uint64_t samples() const { return samples_; }   // written, or in the file once finished

 private:
  void flush();
  [[noreturn]] void fail(int error);

  std::string path_;
  std::unique_ptr<WholeFile> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t samples_ = 0;
};

// The recording as one of a run's audio outputs.
class WavOutput final : public SoundOutput {
 public:
  explicit WavOutput(WavRecorder& recorder) : recorder_(recorder) {}

  // The recording then ends where `length` says, when it says (the end of a picture
  // recording of the same run), so that the two last as long; else at the run's end.
  void keep_length(std::function<std::optional<std::uint64_t>()> length) { length_ = std::move(length); }

  void play(const std::int16_t* samples, std::size_t count, std::uint64_t first) override;
  std::uint64_t sound_until_ns(std::uint64_t run_end_ns) const override;
  void end_sound(std::uint64_t until_ns) override;
  // The recording is in place.
  bool finished() const { return finished_; }

 private:
  WavRecorder& recorder_;
  std::function<std::optional<std::uint64_t>()> length_;
  bool finished_ = false;
};

}  // namespace platform
