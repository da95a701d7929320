// What a VGA monitor shows: one pure function turns the machine's state, whatever mode
// it is in, into an indexed picture with the DAC's colours. Every picture the project
// makes (window, snapshots, screenshots, recordings, the web page) comes from here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/frame_diff.h"
#include "platform/pc/machine.h"

namespace platform {

// The text mode's picture: 80x25 cells of 9x16 dots.
inline constexpr int kTextPictureWidth = 720;
inline constexpr int kTextPictureHeight = 400;

struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<Byte> pixels;  // width * height palette indices, row by row
  Palette palette{};         // the DAC as it stands
  friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;
};

// The screen as the monitor shows it after `retrace` retraces (the count sets
// the cursor's and the blinking characters' phase). Reuses `out`'s storage: no allocation
// while the picture keeps its size.
void ScanOut(const Machine& machine, std::uint64_t retrace, ScreenPicture& out);

// When the picture is video memory as it stands (mode 13h), its pixels; otherwise null.
const Byte* ScanOutInPlace(const Machine& machine);
// What the picture takes from the retrace count: in the text mode the cursor's and the
// blinking characters' phase, which changes every 8 retraces; nothing in mode 13h. The
// picture changes with time alone only when this does.
std::uint64_t ScanOutPhase(const Machine& machine, std::uint64_t retrace);

// What changed between two pictures.
struct ScreenChange {
  PixelRect pixels;      // holds every pixel that differs; all of them when the size changed
  bool palette = false;  // the DAC differs
  bool any() const { return palette || !pixels.empty(); }
};

// Keeps the picture that ScanOut gives, with work in proportion to what changed: nothing
// while the machine has not touched the screen, and in mode 13h only the changed rows are
// compared and the changed rectangle copied.
class ScanOutTracker {
 public:
  // Brings picture() up to date with the screen after `retrace` retraces and says what changed; all of
  // it on the first call.
  ScreenChange update(const Machine& machine, std::uint64_t retrace);
  const ScreenPicture& picture() const { return picture_; }

 private:
  ScreenPicture picture_;
  ScreenPicture scratch_;  // the fresh scan of a picture that is not in place
  std::uint64_t screen_changes_ = 0;  // the machine's count at the last update
  std::uint64_t phase_ = 0;           // ScanOutPhase at the last update
  bool valid_ = false;
};

}  // namespace platform
