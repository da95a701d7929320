// What a VGA monitor shows: one pure function turns the machine's state, whatever mode
// it is in, into an indexed picture with the DAC's colours. Every picture the project
// makes (window, snapshots, screenshots, recordings, the web page) comes from here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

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

// The screen as the monitor shows it during frame `frame`, counted in retraces (it sets
// the cursor's and the blinking characters' phase). Reuses `out`'s storage: no allocation
// while the picture keeps its size.
void ScanOut(const Machine& machine, std::uint64_t frame, ScreenPicture& out);

}  // namespace platform
