/// @file
/// Lumarc's extension for new programs: off-screen surfaces of any size, and the targets
/// that drawing and copies go to, a surface or the screen.
#pragma once

#include <cstddef>
#include <vector>

#include "lumarc/pixels.h"

namespace lumarc {

/// An off-screen picture of palette indices, row by row, of any size up to kMaxSide pixels
/// each way. Copies are deep. A Buffer is the surface of the screen's size.
class Surface {
 public:
  static constexpr int kMaxSide = 4096;  ///< pixels across or down, at most

  /// An empty surface, 0x0.
  Surface() = default;
  /// `width` x `height` pixels of `colour`. Throws std::invalid_argument for a side below 0
  /// or above kMaxSide.
  Surface(int width, int height, Byte colour = 0);
  /// A copy of the pixels; a copy of a Buffer is a surface like any other.
  Surface(const Surface& other);
  /// Takes the pixels, leaving `other` empty (or, when it is a Buffer, as it was).
  Surface(Surface&& other);
  /// Takes the size and pixels of `other`. Throws std::invalid_argument when this surface
  /// is a Buffer and `other` is not of the screen's size.
  Surface& operator=(const Surface& other);
  /// As the copy, and leaves `other` as the move constructor does.
  Surface& operator=(Surface&& other);
  ~Surface() = default;

  /// Pixels across.
  int width() const noexcept { return width_; }
  /// Pixels down.
  int height() const noexcept { return height_; }
  /// Whether the size is fixed for good, as a Buffer's is: then nothing can change it.
  bool fixed_size() const noexcept { return fixed_size_; }

  /// Pixel (x, y); the caller keeps x in 0 to width() - 1 and y in 0 to height() - 1.
  Byte& at(int x, int y) { return pixels_[Index(x, y)]; }
  /// Pixel (x, y), read only.
  const Byte& at(int x, int y) const { return pixels_[Index(x, y)]; }
  /// The pixels: row y starts at data() + y * width().
  Byte* data() noexcept { return pixels_.data(); }
  /// The pixels, read only.
  const Byte* data() const noexcept { return pixels_.data(); }

  /// Equal when the sizes and every pixel are.
  friend bool operator==(const Surface& a, const Surface& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
  }

 protected:
  /// For a Buffer: a surface whose size no assignment or load can change.
  struct FixedSize {};
  /// `width` x `height` pixels of 0, that size for good.
  Surface(int width, int height, FixedSize);
  /// A copy of `other`'s pixels, of that size for good.
  Surface(const Surface& other, FixedSize);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  void TakeFrom(Surface& other);

  int width_ = 0;
  int height_ = 0;
  bool fixed_size_ = false;
  std::vector<Byte> pixels_;
};

/// The screen as a target: the 320x200 pixels of mode 13h in video memory.
struct ScreenTarget {};
/// The screen, to give where a target is asked for: `FillRect(kScreen, ...)`.
inline constexpr ScreenTarget kScreen{};

/// Where an operation draws: a surface, or the screen. Made from either without ado, so an
/// operation takes `sprite` and `kScreen` alike; it is a handle, and lives no longer than
/// the surface it names.
class Target {
 public:
  /// The surface's pixels.
  Target(Surface& surface) noexcept
      : pixels_(surface.data()), width_(surface.width()), height_(surface.height()), screen_(false) {}
  /// The screen's.
  Target(ScreenTarget) noexcept
      : width_(320), height_(200), screen_(true) {}

  /// Pixels across: the surface's, or 320.
  int width() const noexcept { return width_; }
  /// Pixels down: the surface's, or 200.
  int height() const noexcept { return height_; }
  /// Whether this is the screen.
  bool is_screen() const noexcept { return screen_; }
  /// The surface's pixels, row by row; null for the screen, which is reached through the
  /// run-time's video memory.
  Byte* surface_pixels() const noexcept { return pixels_; }

 private:
  Byte* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool screen_ = false;
};

}  // namespace lumarc
