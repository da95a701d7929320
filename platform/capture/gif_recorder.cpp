#include "platform/capture/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/capture/dac.h"
#include "platform/capture/part_file.h"

namespace platform {

namespace {

// The shortest delay that viewers play as given: at most 50 frames a second.
constexpr std::uint64_t kMinDelayCs = 2;
// The longest delay that one frame can carry; longer stills are split.
constexpr std::uint64_t kMaxDelayCs = 65535;

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  int left = std::min(a.x, b.x);
  int top = std::min(a.y, b.y);
  int right = std::max(a.x + a.width, b.x + b.width);
  int bottom = std::max(a.y + a.height, b.y + b.height);
  return PixelRect{left, top, right - left, bottom - top};
}

// giflib's words for its error, or its number where it has none.
std::string GiflibReason(int gif_error) {
  const char* text = GifErrorString(gif_error);
  return text ? text : "giflib error " + std::to_string(gif_error);
}

struct ColourMap {
  ColorMapObject* map = nullptr;
  explicit ColourMap(const Palette& palette) {
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < palette.size(); ++i)
      colours[i] = GifColorType{Dac6To8(palette[i].r), Dac6To8(palette[i].g), Dac6To8(palette[i].b)};
    map = GifMakeMapObject(256, colours.data());
  }
  ~ColourMap() { GifFreeMapObject(map); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
};

}  // namespace

GifRecorder::GifRecorder(std::string path, std::uint64_t start_ns, int width, int height)
    : path_(std::move(path)),
      width_(width),
      height_(height),
      start_cs_(GifCentiseconds(start_ns)) {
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
  int error = 0;
  gif_ = EGifOpen(this, WriteBytes, &error);
  if (!gif_) {
    std::fclose(file_);
    std::remove(partial_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + GiflibReason(error));
  }
  EGifSetGifVersion(gif_, true);  // delays and disposal need GIF89a
  shown_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
}

GifRecorder::~GifRecorder() {
  if (gif_) close_and_remove();
}

int GifRecorder::WriteBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto& recorder = *static_cast<GifRecorder*>(gif->UserData);
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  const std::size_t written = std::fwrite(bytes, 1, wanted, recorder.file_);
  if (written < wanted && recorder.write_errno_ == 0) recorder.write_errno_ = errno;
  return static_cast<int>(written);
}

std::string GifRecorder::reason(int gif_error) const {
  return write_errno_ != 0 ? std::strerror(write_errno_) : GiflibReason(gif_error);
}

void GifRecorder::close_and_remove() {
  int error = 0;
  EGifCloseFile(gif_, &error);
  gif_ = nullptr;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(partial_path_.c_str());
}

void GifRecorder::fail(const std::string& what, int gif_error) {
  const std::string why = reason(gif_error);
  if (gif_) close_and_remove();
  throw std::runtime_error("cannot write " + path_ + ": " + what + ": " + why);
}

void GifRecorder::begin(const Palette& palette) {
  global_palette_ = palette;
  palette_ = palette;
  ColourMap map(palette);
  if (EGifPutScreenDesc(gif_, width_, height_, 8, 0, map.map) == GIF_ERROR)
    fail("the screen descriptor", gif_->Error);
  // Loops forever, as recordings are watched.
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    fail("the loop extension", gif_->Error);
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
  if (!gif_) throw std::logic_error("GifRecorder: frame after the end");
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
    write_image(pending_, kMaxDelayCs);
    delay -= kMaxDelayCs;
    pending_ = PixelRect{0, 0, 1, 1};  // the still goes on: one unchanged pixel per step
  }
  write_image(pending_, delay);
  pending_start_cs_ = end_cs;
  pending_ = {};
}

void GifRecorder::write_image(const PixelRect& rect, std::uint64_t delay_cs) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // each frame draws over the one before
  control.DelayTime = static_cast<int>(delay_cs);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR)
    fail("a frame's delay", gif_->Error);

  // A palette other than the file's travels with each frame as its local colour table.
  bool local = !(palette_ == global_palette_);
  if (!local && gif_->Image.ColorMap) {
    // giflib drops the previous frame's own table without freeing it when a frame has none.
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  std::optional<ColourMap> map;
  if (local) map.emplace(palette_);
  if (EGifPutImageDesc(gif_, rect.x, rect.y, rect.width, rect.height, false, map ? map->map : nullptr) == GIF_ERROR)
    fail("a frame", gif_->Error);
  // giflib has written the code size; the compressed data goes in as ready sub-blocks.
  encoded_.clear();
  lzw_.encode(shown_.data() + static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(rect.x),
              rect.width, rect.height, static_cast<std::size_t>(width_), encoded_);
  for (std::size_t at = 0; at < encoded_.size(); at += std::size_t{encoded_[at]} + 1) {
    if ((at == 0 ? EGifPutCode(gif_, 8, encoded_.data()) : EGifPutCodeNext(gif_, encoded_.data() + at)) == GIF_ERROR)
      fail("a frame", gif_->Error);
  }
  if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) fail("a frame", gif_->Error);
  ++frames_written_;
  total_delay_cs_ += delay_cs;
}

void GifRecorder::finish(std::uint64_t end_ns, const Byte* pixels, const Palette& palette) {
  if (!gif_) throw std::logic_error("GifRecorder: finished twice");
  std::uint64_t end_cs = std::max(GifCentiseconds(end_ns), pending_start_cs_);
  if (!begun_) {
    add_frame(end_ns, pixels, palette);
  } else if (add_frame(end_ns, pixels, palette)) {
    // The screen at the end changed the last frame: it stays long enough for viewers to
    // show it, so the recording may last that much longer than the run.
    end_cs = std::max(end_cs, pending_start_cs_ + kMinDelayCs);
  }
  write_pending(end_cs);
  int error = 0;
  const bool trailer_written = EGifCloseFile(gif_, &error) == GIF_OK && write_errno_ == 0;
  gif_ = nullptr;
  // What the file's buffer still holds goes out now: a full disk may show only here.
  const bool flushed = std::fclose(file_) == 0;
  const int flush_errno = errno;
  file_ = nullptr;
  if (!trailer_written || !flushed) {
    std::remove(partial_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " +
                             (trailer_written ? std::strerror(flush_errno) : reason(error)));
  }
  if (std::rename(partial_path_.c_str(), path_.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    std::remove(partial_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
  }
}

}  // namespace platform
