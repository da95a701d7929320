/*
 * Collects sound samples in memory as little-endian bytes and writes them to a part file in
 * blocks, behind a header that starts with zero sizes. Finishing pads or cuts the sound to the
 * length asked for, writes the header again over the first one and commits the file. A failed
 * write drops the part file, and from then on WavOutput ignores both samples and the end.
 */
#include "platform/capture/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

#include "platform/capture/part_file.h"

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kBufferBytes = 1 << 16;

// Lowest byte first: 48000 (0xBB80) in 4 bytes gives 80 BB 00 00.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// Writes all of `size` bytes at `offset` (or at the end when negative); false with errno set.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset = -1) {
  while (size > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, data, size) : pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is given for the caller's message.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> WavHeader(std::uint64_t samples) {
  // `samples` must not pass kMaxWavSamples: at 2147483629 the sum with 36 below is 4294967294,
  // which still fits 32 bits.
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
  std::vector<std::uint8_t> header;
  header.reserve(kHeaderBytes);
  PutTag(header, "RIFF");
  PutLittle(header, 36 + data_bytes, 4);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  PutLittle(header, 16, 4);                  // the format chunk's size
  PutLittle(header, 1, 2);                   // PCM
  PutLittle(header, 1, 2);                   // one channel
  PutLittle(header, kSampleRateHz, 4);
  PutLittle(header, kSampleRateHz * 2, 4);   // bytes a second
  PutLittle(header, 2, 2);                   // bytes a sample
  PutLittle(header, 16, 2);                  // bits a sample
  PutTag(header, "data");
  PutLittle(header, data_bytes, 4);
  return header;
}

WavRecorder::WavRecorder(std::string path) : path_(std::move(path)), file_(std::make_unique<WholeFile>(path_)) {
  // The header's sizes are written again at the end.
  buffer_ = WavHeader(0);
  buffer_.reserve(kBufferBytes);
}

WavRecorder::~WavRecorder() = default;

// Takes the error by value, since removing the part file may change errno.
void WavRecorder::fail(int error) {
  file_.reset();  // the part file goes
  throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error));
}

void WavRecorder::flush() {
  if (!buffer_.empty() && !WriteAll(file_->fd(), buffer_.data(), buffer_.size())) fail(errno);
  buffer_.clear();
}

void WavRecorder::write(const std::int16_t* samples, std::size_t count) {
  if (!file_) throw std::logic_error("WavRecorder: samples after the end");
  // Subtracting keeps the test free of overflow, as samples_ never passes the limit.
  if (count > kMaxWavSamples - samples_) {
    file_.reset();
    throw std::runtime_error("cannot write " + path_ + ": the sound is longer than a WAV file holds (12 h)");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = static_cast<std::uint16_t>(samples[i]);
    buffer_.push_back(static_cast<std::uint8_t>(value));
    buffer_.push_back(static_cast<std::uint8_t>(value >> 8));
    if (buffer_.size() >= kBufferBytes) flush();
  }
  samples_ += count;
}

void WavRecorder::finish(std::uint64_t samples) {
  if (!file_) throw std::logic_error("WavRecorder: finished twice");
  if (samples > samples_) {
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(samples - samples_), 0);
    write(silence.data(), silence.size());
  }
  // The buffer must go out before the cut, or its samples would land after it. With 100 samples
  // written and 60 asked for, the file shrinks from 244 to 164 bytes.
  flush();
  if (samples < samples_ && ftruncate(file_->fd(), static_cast<off_t>(kHeaderBytes + 2 * samples)) != 0) fail(errno);
  samples_ = samples;
  const std::vector<std::uint8_t> header = WavHeader(samples_);
  if (!WriteAll(file_->fd(), header.data(), header.size(), 0)) fail(errno);
  // Moved out first, so that recording() is false even when commit() throws.
  std::unique_ptr<WholeFile> file = std::move(file_);
  file->commit();
}

void WavOutput::play(const std::int16_t* samples, std::size_t count, std::uint64_t /*first*/) {
  if (recorder_.recording()) recorder_.write(samples, count);
}

std::uint64_t WavOutput::sound_until_ns(std::uint64_t run_end_ns) const {
  // An unset function or an empty answer falls through to the run's end.
  if (length_) {
    if (const std::optional<std::uint64_t> length = length_()) return *length;
  }
  return run_end_ns;
}

void WavOutput::end_sound(std::uint64_t until_ns) {
  if (!recorder_.recording()) return;
  recorder_.finish(SamplesBy(until_ns));
  // Reached only when finish() did not throw.
  finished_ = true;
}

}  // namespace platform
