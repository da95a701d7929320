/*
 * Keeps a rectangle of one-byte pixels whose storage always matches width times height. Sides are
 * checked before storage is allocated. Moves hand the storage over through TakeFrom, except where
 * a fixed-size surface is involved: then the pixels are copied.
 */
#include "lumarc/ext/surface.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace lumarc {

namespace {

std::size_t Area(int width, int height) {
  if (width < 0 || height < 0 || width > Surface::kMaxSide || height > Surface::kMaxSide)
    throw std::invalid_argument("lumarc::Surface: " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels: each side must be 0 to " + std::to_string(Surface::kMaxSide));
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

Surface::Surface(int width, int height, Byte colour)
    : width_(width), height_(height), pixels_(Area(width, height), colour) {}

Surface::Surface(int width, int height, FixedSize)
    : width_(width), height_(height), fixed_size_(true), pixels_(Area(width, height)) {}

// The fixed-size mark is not taken over from the source.
Surface::Surface(const Surface& other) : width_(other.width_), height_(other.height_), pixels_(other.pixels_) {}

Surface::Surface(const Surface& other, FixedSize)
    : width_(other.width_), height_(other.height_), fixed_size_(true), pixels_(other.pixels_) {}

Surface::Surface(Surface&& other) : width_(other.width_), height_(other.height_) {
  if (other.fixed_size_) {
    pixels_ = other.pixels_;  // a Buffer keeps its pixels: it must stay whole
  } else {
    TakeFrom(other);
  }
}

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  // Checked before any member changes, so a refused assignment leaves this surface as it was.
  if (fixed_size_ && (other.width_ != width_ || other.height_ != height_))
    throw std::invalid_argument("lumarc::Buffer: a buffer keeps the screen's size; it cannot take a " +
                                std::to_string(other.width_) + "x" + std::to_string(other.height_) + " surface");
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = other.pixels_;
  return *this;
}

Surface& Surface::operator=(Surface&& other) {
  if (this == &other) return *this;
  // The copying assignment keeps a fixed source whole and applies the size check when this side is
  // fixed.
  if (other.fixed_size_ || fixed_size_) return *this = static_cast<const Surface&>(other);
  width_ = other.width_;
  height_ = other.height_;
  TakeFrom(other);
  return *this;
}

void Surface::TakeFrom(Surface& other) {
  pixels_ = std::move(other.pixels_);
  // A moved-from container may still hold elements, so it is cleared to agree with the 0x0 size
  // set below.
  other.pixels_.clear();
  other.width_ = 0;
  other.height_ = 0;
}

}  // namespace lumarc
