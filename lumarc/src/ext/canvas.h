// Where the extension's drawing goes once an operation has clipped it: a surface's bytes,
// the screen's video memory (charged to the clock as the PC's direct path is), or the
// video BIOS, one write-pixel call a pixel, as UseBios asks. The path is picked once per
// operation, before its loops; the loops themselves only store.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lumarc/ext/surface.h"
#include "platform/runtime.h"

namespace lumarc::detail {

enum class Path {
  kMemory,  // a surface
  kVideo,   // the screen, straight into video memory
  kBios,    // the screen, every pixel through the BIOS
};

constexpr int kScreenWidth = 320;

class Canvas {
 public:
  explicit Canvas(Target target)
      : path_(!target.is_screen() ? Path::kMemory : UseBios != 0 ? Path::kBios : Path::kVideo),
        width_(target.width()),
        height_(target.height()),
        pitch_(target.is_screen() ? kScreenWidth : target.width()),
        pixels_(path_ == Path::kMemory  ? target.surface_pixels()
                : path_ == Path::kVideo ? platform::VideoMemory()
                                        : nullptr) {}

  Path path() const { return path_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes from a row to the next, and the byte of (x, y): the path's bytes, null on the
  // BIOS path.
  std::ptrdiff_t pitch() const { return pitch_; }
  Byte* at(int x, int y) const { return pixels_ + y * pitch_ + x; }

  // A run of `n` pixels from (x, y) rightward, on the canvas: stored as a string (rep
  // stosb), so on the screen it is charged as a block.
  void Span(int x, int y, int n, Byte colour) const {
    if (path_ == Path::kBios) {
      for (int i = 0; i < n; ++i) BiosPlot(ToWord(x + i), ToWord(y), colour);
      return;
    }
    std::memset(at(x, y), colour, static_cast<std::size_t>(n));
    if (path_ == Path::kVideo) platform::ChargeVideoBlockWrites(static_cast<std::uint64_t>(n));
  }
  // A run of `n` pixels from (x, y) downward: a loop step a pixel.
  void Column(int x, int y, int n, Byte colour) const {
    if (path_ == Path::kBios) {
      for (int i = 0; i < n; ++i) BiosPlot(ToWord(x), ToWord(y + i), colour);
      return;
    }
    Byte* p = at(x, y);
    for (int i = 0; i < n; ++i) p[i * pitch_] = colour;
    ChargeSteps(static_cast<std::uint64_t>(n));
  }
  // What `count` pixels written one at a time through at() cost on the screen: a loop step
  // each. Nothing on a surface.
  void ChargeSteps(std::uint64_t count) const {
    if (path_ == Path::kVideo) platform::ChargeVideoWrites(count);
  }
  // What `count` bytes copied as a block through at() cost on the screen.
  void ChargeBlock(std::uint64_t count) const {
    if (path_ == Path::kVideo) platform::ChargeVideoBlockWrites(count);
  }

  static Word ToWord(int value) { return static_cast<Word>(value); }

 private:
  Path path_;
  int width_;
  int height_;
  std::ptrdiff_t pitch_;
  Byte* pixels_;
};

// The part of the run of `n` pixels from `first` that lies in 0 to `size` - 1: its first
// pixel and count (0 when none). Wide, so that no sum of ints can overflow.
struct Run {
  int first = 0;
  int count = 0;
};
inline Run Clip(std::int64_t first, std::int64_t n, int size) {
  const std::int64_t begin = std::max<std::int64_t>(first, 0);
  const std::int64_t end = std::min<std::int64_t>(first + std::max<std::int64_t>(n, 0), size);
  if (end <= begin) return {};
  return Run{static_cast<int>(begin), static_cast<int>(end - begin)};
}

// A horizontal run of `n` pixels from (x, y), clipped to the canvas.
inline void ClippedSpan(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t n, Byte colour) {
  if (y < 0 || y >= canvas.height()) return;
  const Run run = Clip(x, n, canvas.width());
  if (run.count > 0) canvas.Span(run.first, static_cast<int>(y), run.count, colour);
}
// A vertical run of `n` pixels from (x, y), clipped to the canvas.
inline void ClippedColumn(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t n, Byte colour) {
  if (x < 0 || x >= canvas.width()) return;
  const Run run = Clip(y, n, canvas.height());
  if (run.count > 0) canvas.Column(static_cast<int>(x), run.first, run.count, colour);
}

}  // namespace lumarc::detail
