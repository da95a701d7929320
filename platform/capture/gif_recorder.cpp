#include "platform/capture/gif_recorder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/capture/part_file.h"

namespace platform {

namespace {

// The shortest delay that viewers play as given: at most 50 frames a second.
constexpr std::uint64_t kMinDelayCs = 2;
// The longest delay that one frame can carry; longer stills are split.
constexpr std::uint64_t kMaxDelayCs = 65535;
// The most threads that compress by default: past them the recording's own thread, which
// runs the machine and lays out the frames, is what the time goes to.
constexpr int kMostDefaultThreads = 8;

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  int left = std::min(a.x, b.x);
  int top = std::min(a.y, b.y);
  int right = std::max(a.x + a.width, b.x + b.width);
  int bottom = std::max(a.y + a.height, b.y + b.height);
  return PixelRect{left, top, right - left, bottom - top};
}

void PutWord(std::vector<Byte>& out, int value) {
  out.push_back(static_cast<Byte>(value & 0xFF));
  out.push_back(static_cast<Byte>(value >> 8 & 0xFF));
}

// The file's start: its signature, its screen with a table of the first 2^table_bits
// colours of `colours`, and the extension that has viewers loop it forever.
std::vector<Byte> FileHeader(int width, int height, const GifColours& colours, int table_bits) {
  std::vector<Byte> bytes = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(bytes, width);
  PutWord(bytes, height);
  bytes.insert(bytes.end(), {static_cast<Byte>(0x80 | 7 << 4 | (table_bits - 1)), 0, 0});
  for (int i = 0; i < 1 << table_bits; ++i) {
    const std::uint32_t colour = colours[static_cast<std::size_t>(i)];
    bytes.insert(bytes.end(), {static_cast<Byte>(colour >> 16), static_cast<Byte>(colour >> 8), static_cast<Byte>(colour)});
  }
  static constexpr std::string_view kLoopForever("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  bytes.insert(bytes.end(), kLoopForever.begin(), kLoopForever.end());
  return bytes;
}
constexpr std::size_t kFullHeaderBytes = 13 + 3 * 256 + 19;

// Copies what `from` holds after its first `skip` bytes to the end of `to`.
bool CopyAfter(int from, std::size_t skip, int to) {
  auto offset = static_cast<off_t>(skip);
  for (;;) {
    const ssize_t copied = copy_file_range(from, &offset, to, nullptr, std::size_t{1} << 30, 0);
    if (copied > 0) continue;
    if (copied == 0) return true;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;  // a copy the kernel cannot make: through a buffer
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0) return false;
    if (got == 0) return true;
    offset += got;
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = write(to, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0) return false;
      put += wrote;
    }
  }
}

// The fewest bits (at least 1) that count `entries` colours.
int BitsFor(int entries) {
  int bits = 1;
  while ((1 << bits) < entries) ++bits;
  return bits;
}

// The colours renumbered by use: the most used first (the first index of equals first),
// index i becoming order[i]; as they are for the plain frames.
std::array<Byte, 256> UsageOrder(const std::vector<std::unique_ptr<GifFrameJob>>& jobs, GifFrameStyle style) {
  // Counted in four tables, one for every fourth pixel, so that a run of one colour does
  // not wait on its own counts.
  std::array<std::array<std::uint64_t, 256>, 4> counts{};
  if (style == GifFrameStyle::Smallest)
    for (const std::unique_ptr<GifFrameJob>& job : jobs)
      for (std::size_t i = 0; i < job->pixels.size(); ++i) ++counts[i & 3][job->pixels[i]];
  std::array<std::uint64_t, 256> uses{};
  for (std::size_t i = 0; i < 256; ++i) uses[i] = counts[0][i] + counts[1][i] + counts[2][i] + counts[3][i];
  std::array<Byte, 256> by_use{};
  for (std::size_t i = 0; i < 256; ++i) by_use[i] = static_cast<Byte>(i);
  std::stable_sort(by_use.begin(), by_use.end(), [&uses](Byte a, Byte b) { return uses[a] > uses[b]; });
  std::array<Byte, 256> order{};
  for (std::size_t rank = 0; rank < 256; ++rank) order[by_use[rank]] = static_cast<Byte>(rank);
  return order;
}

}  // namespace

int GifThreadsFromEnvironment() {
  const char* value = std::getenv("LUMARC_GIF_THREADS");
  if (value == nullptr || *value == '\0') {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, kMostDefaultThreads);
  }
  char* end = nullptr;
  errno = 0;
  const long count = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || count < 1 || count > 64 || !(*value >= '0' && *value <= '9'))
    throw std::runtime_error(std::string("LUMARC_GIF_THREADS is '") + value + "': give a count of threads from 1 to 64");
  return static_cast<int>(count);
}

GifRecorder::GifRecorder(std::string path, std::uint64_t start_ns, int width, int height, GifRecorderSettings settings)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      settings_(settings),
      start_cs_(GifCentiseconds(start_ns)),
      job_(std::make_unique<GifFrameJob>()) {
  // The name is checked now, not at the rename after the show. Only a regular file is
  // replaced: a device, a FIFO or a link would be swapped for the recording.
  struct stat target{};
  if (lstat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    throw std::runtime_error("cannot write " + path_ + ": " +
                             (S_ISDIR(target.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
  }
  int fd = CreatePartFile(path_, partial_path_);
  if (fd < 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int reason = errno;
    close(fd);
    std::remove(partial_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(reason));
  }
  shown_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  written_.resize(shown_.size());
}

GifRecorder::~GifRecorder() {
  if (file_) close_and_remove();
}

void GifRecorder::close_and_remove() {
  compressor_.reset();
  std::fclose(file_);
  file_ = nullptr;
  std::remove(partial_path_.c_str());
}

void GifRecorder::fail(const std::string& what, int error) {
  if (file_) close_and_remove();
  throw std::runtime_error("cannot write " + path_ + ": " + what + ": " + std::strerror(error));
}

void GifRecorder::write_bytes(const Byte* bytes, std::size_t count, const char* what) {
  if (std::fwrite(bytes, 1, count, file_) != count) fail(what, errno);
}

void GifRecorder::begin(const Palette& palette) {
  global_palette_ = palette;
  palette_ = palette;
  written_palette_ = palette;
  job_->file_colours = GifColoursOf(palette);
  for (std::size_t i = 0; i < file_order_.size(); ++i) file_order_[i] = static_cast<Byte>(i);
  job_->file_order = file_order_;
  pending_ = PixelRect{0, 0, width_, height_};
  pending_start_cs_ = start_cs_;
  begun_ = true;
}

bool GifRecorder::add_frame(std::uint64_t time_ns, const Byte* pixels, const Palette& palette) {
  return add_frame(time_ns, pixels, palette,
            begun_ ? ChangedRect(shown_.data(), pixels, width_, height_) : PixelRect{0, 0, width_, height_});
}

bool GifRecorder::add_frame(std::uint64_t time_ns, const Byte* pixels, const Palette& palette,
                            const PixelRect& changed_pixels) {
  if (!file_) throw std::logic_error("GifRecorder: frame after the end");
  if (!begun_) {
    begin(palette);
    std::memcpy(shown_.data(), pixels, shown_.size());
    return true;
  }
  const bool same_palette = std::memcmp(palette.data(), palette_.data(), sizeof(Palette)) == 0;
  const PixelRect changed = same_palette ? changed_pixels : PixelRect{0, 0, width_, height_};  // every colour may move
  if (changed.empty()) return false;
  std::uint64_t now_cs = std::max(GifCentiseconds(time_ns), pending_start_cs_);
  if (now_cs < pending_start_cs_ + kMinDelayCs) {
    // Viewers show a delay of 0 or 1 cs as a slow default (about 10 cs), so a change
    // that comes sooner than 2 cs after the pending frame began joins that frame.
    pending_ = Union(pending_, changed);
  } else {
    write_pending(now_cs);
    pending_ = changed;
  }
  CopyRect(changed_pixels, pixels, shown_.data(), width_);
  palette_ = palette;
  return true;
}

void GifRecorder::write_pending(std::uint64_t end_cs) {
  std::uint64_t delay = end_cs - pending_start_cs_;
  while (delay > kMaxDelayCs) {
    queue_frame(pending_, kMaxDelayCs);
    delay -= kMaxDelayCs;
    pending_ = PixelRect{0, 0, 1, 1};  // the still goes on: one unchanged pixel per step
  }
  queue_frame(pending_, delay);
  pending_start_cs_ = end_cs;
  pending_ = {};
}

void GifRecorder::queue_frame(const PixelRect& rect, std::uint64_t delay_cs) {
  GifFrameJob& job = *job_;
  job.rect = rect;
  job.delay_cs = delay_cs;
  job.style = settings_.style;
  job.colours = GifColoursOf(palette_);
  job.colours_before = GifColoursOf(written_palette_);
  job.plain_local_table = !(palette_ == global_palette_);
  // The frame's pixels and what the screen showed under them, copied out of the frames
  // that later changes write into.
  const auto row_bytes = static_cast<std::size_t>(rect.width);
  const std::size_t count = row_bytes * static_cast<std::size_t>(rect.height);
  job.pixels.resize(count);
  job.before.resize(first_frame_ ? 0 : count);
  for (int y = 0; y < rect.height; ++y) {
    const std::size_t from = static_cast<std::size_t>(rect.y + y) * static_cast<std::size_t>(width_) +
                             static_cast<std::size_t>(rect.x);
    std::memcpy(job.pixels.data() + static_cast<std::size_t>(y) * row_bytes, shown_.data() + from, row_bytes);
    if (!first_frame_) std::memcpy(job.before.data() + static_cast<std::size_t>(y) * row_bytes, written_.data() + from, row_bytes);
  }
  CopyRect(rect, shown_.data(), written_.data(), width_);
  written_palette_ = palette_;
  first_frame_ = false;

  const GifColours file_colours = job.file_colours;
  if (streaming_) {
    compress(std::move(job_));
  } else {
    held_.push_back(std::move(job_));
    held_pixels_ += count;
  }
  job_ = spare_ ? std::move(spare_) : std::make_unique<GifFrameJob>();
  job_->file_colours = file_colours;
  job_->file_order = file_order_;
  if (!streaming_ && held_pixels_ > kGifHeldPixels) {
    std::array<Byte, 256> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Byte>(i);
    write_held(order, false);
  }
}

void GifRecorder::compress(std::unique_ptr<GifFrameJob> job) {
  if (!compressor_ && settings_.threads > 1) compressor_ = std::make_unique<GifCompressor>(settings_.threads);
  if (!compressor_) {
    EncodeGifFrame(*job, workspace_, frame_bytes_);
    write_frame(frame_bytes_);
    spare_ = std::move(job);
    return;
  }
  while (compressor_->full()) {
    compressor_->take(frame_bytes_, spare_, true);
    write_frame(frame_bytes_);
  }
  compressor_->submit(std::move(job));
  while (compressor_->take(frame_bytes_, spare_, false)) write_frame(frame_bytes_);
}

void GifRecorder::drain() {
  if (!compressor_) return;
  while (compressor_->take(frame_bytes_, spare_, true)) write_frame(frame_bytes_);
}

void GifRecorder::write_held(const std::array<Byte, 256>& order, bool at_end) {
  // The colours renumbered in the file: DAC entry i is entry order[i] of its table.
  for (const std::unique_ptr<GifFrameJob>& job : held_) job->file_order = order;
  GifColours file_colours{};
  const GifColours dac_order = GifColoursOf(global_palette_);
  for (std::size_t i = 0; i < 256; ++i) file_colours[order[i]] = dac_order[i];
  if (!at_end) {
    // From here on the file goes out as it is made, its table trimmed when it is closed.
    const std::vector<Byte> header = FileHeader(width_, height_, file_colours, 8);
    write_bytes(header.data(), header.size(), "the screen descriptor");
    streaming_ = true;
  }
  // At the end all the held frames are in memory already: they go in at once.
  if (!compressor_ && settings_.threads > 1 && held_.size() > 1)
    compressor_ = std::make_unique<GifCompressor>(settings_.threads, at_end ? held_.size() : 0);
  for (std::unique_ptr<GifFrameJob>& job : held_) compress(std::move(job));
  held_.clear();
  if (!at_end) return;
  drain();
  const int table_bits = settings_.style == GifFrameStyle::Plain ? 8 : BitsFor(file_table_top_ + 1);
  const std::vector<Byte> header = FileHeader(width_, height_, file_colours, table_bits);
  streaming_ = true;
  write_bytes(header.data(), header.size(), "the screen descriptor");
  write_bytes(held_bytes_.data(), held_bytes_.size(), "a frame");
  held_bytes_ = {};
}

void GifRecorder::write_frame(const GifFrameBytes& frame) {
  if (streaming_)
    write_bytes(frame.bytes.data(), frame.bytes.size(), "a frame");
  else
    held_bytes_.insert(held_bytes_.end(), frame.bytes.begin(), frame.bytes.end());
  file_table_top_ = std::max(file_table_top_, frame.file_table_top);
  ++frames_written_;
  total_delay_cs_ += frame.delay_cs;
}

void GifRecorder::finish(std::uint64_t end_ns, const Byte* pixels, const Palette& palette) {
  if (!file_) throw std::logic_error("GifRecorder: finished twice");
  std::uint64_t end_cs = std::max(GifCentiseconds(end_ns), pending_start_cs_);
  if (!begun_) {
    add_frame(end_ns, pixels, palette);
  } else if (add_frame(end_ns, pixels, palette)) {
    // The screen at the end changed the last frame: it stays long enough for viewers to
    // show it, so the recording may last that much longer than the run.
    end_cs = std::max(end_cs, pending_start_cs_ + kMinDelayCs);
  }
  write_pending(end_cs);
  const bool held = !streaming_;
  if (held) write_held(UsageOrder(held_, settings_.style), true);
  drain();
  compressor_.reset();
  const Byte trailer = 0x3B;
  write_bytes(&trailer, 1, "the trailer");
  // What the file's buffer still holds goes out now: a full disk may show only here.
  const bool flushed = std::fclose(file_) == 0;
  const int flush_errno = errno;
  file_ = nullptr;
  if (!flushed) {
    std::remove(partial_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(flush_errno));
  }
  put_in_place(held);
}

void GifRecorder::put_in_place(bool trimmed_already) {
  std::string from = partial_path_;
  // The frames take colours from the file's table up to file_table_top_: a smaller table
  // is enough when that is below 128.
  const int table_bits = settings_.style == GifFrameStyle::Plain ? 8 : BitsFor(file_table_top_ + 1);
  auto give_up = [&](int error, const std::string& also_remove) {
    std::remove(from.c_str());
    if (!also_remove.empty()) std::remove(also_remove.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error));
  };
  if (table_bits < 8 && !trimmed_already) {
    std::string trimmed;
    const int to = CreatePartFile(path_, trimmed);
    if (to < 0) give_up(errno, "");
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const std::vector<Byte> header = FileHeader(width_, height_, GifColoursOf(global_palette_), table_bits);
    const bool copied = source >= 0 && write(to, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
                        CopyAfter(source, kFullHeaderBytes, to);
    const int error = errno;
    if (source >= 0) close(source);
    if (close(to) != 0 || !copied) give_up(copied ? errno : error, trimmed);
    std::remove(from.c_str());
    from = trimmed;
  }
  if (std::rename(from.c_str(), path_.c_str()) != 0) give_up(errno, "");
}

}  // namespace platform
