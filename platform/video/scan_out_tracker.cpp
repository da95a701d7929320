/*
 * Keeps a copy of the monitor's picture and reports how it differs from the last one. If neither
 * the machine's count nor the blink phase moved, nothing is compared; mode 13h is patched from
 * video memory, other pictures scanned afresh.
 */
#include <cstring>
#include <utility>

#include "platform/video/scan_out.h"

namespace platform {

namespace {

// With no padding, memcmp compares colour bytes alone.
static_assert(sizeof(Palette) == 3 * 256, "a palette is one block of 768 bytes");

bool SamePalette(const Palette& a, const Palette& b) { return std::memcmp(a.data(), b.data(), sizeof(Palette)) == 0; }

}  // namespace

ScreenChange ScanOutTracker::update(const Machine& machine, std::uint64_t retrace) {
  const std::uint64_t phase = ScanOutPhase(machine, retrace);
  if (valid_ && machine.screen_changes() == screen_changes_ && phase == phase_) return {};
  screen_changes_ = machine.screen_changes();
  phase_ = phase;
  valid_ = true;

  ScreenChange change;
  const Byte* in_place = ScanOutInPlace(machine);
  // A first call or a switch from text mode fails the size test, so the full scan sizes the
  // buffer.
  if (in_place && picture_.width == kScreenWidth && picture_.height == kScreenHeight) {
    change.palette = !SamePalette(picture_.palette, machine.palette());
    if (change.palette) picture_.palette = machine.palette();
    // Must precede the copy, which overwrites the old pixels.
    change.pixels = ChangedRect(picture_.pixels.data(), in_place, kScreenWidth, kScreenHeight);
    CopyRect(change.pixels, in_place, picture_.pixels.data(), kScreenWidth);
    return change;
  }
  ScanOut(machine, retrace, scratch_);
  const bool resized = scratch_.width != picture_.width || scratch_.height != picture_.height;
  // The first picture is 0 x 0, so it counts as resized.
  change.palette = resized || !SamePalette(picture_.palette, scratch_.palette);
  change.pixels = resized ? PixelRect{0, 0, scratch_.width, scratch_.height}
                          : ChangedRect(picture_.pixels.data(), scratch_.pixels.data(), scratch_.width, scratch_.height);
  // The old picture's storage serves the next full scan.
  std::swap(picture_, scratch_);
  return change;
}

}  // namespace platform
