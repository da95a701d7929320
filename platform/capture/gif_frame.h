// One frame of a GIF recording made into its blocks (graphic control, image descriptor,
// colour table, compressed pixels), on its own so that frames can be made on any thread.
// The smallest form keeps every picture and delay as the plain form shows it: the frame
// trimmed to the pixels whose colour changes, the unchanged ones inside it transparent
// where that is smaller, the file's colour table unless the frame shows a colour it does
// not hold, else a table of the frame's own colours alone, and codes as narrow as its
// colours allow.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/capture/gif_lzw.h"
#include "platform/types.h"
#include "platform/video/frame_diff.h"

namespace platform {

// A palette as the GIF shows it: each entry 0xRRGGBB, 8-bit levels.
using GifColours = std::array<std::uint32_t, 256>;
GifColours GifColoursOf(const Palette& palette);

enum class GifFrameStyle {
  Smallest,
  // Each frame its whole changed rectangle, opaque, 8-bit codes and 256-colour tables: what
  // the recorder wrote before it made frames smaller, kept to check that both show the same.
  Plain,
};

struct GifFrameJob {
  PixelRect rect;             // on the screen
  std::vector<Byte> pixels;   // the frame's rectangle, row by row
  std::vector<Byte> before;   // what the screen showed there; empty for the first frame
  GifColours colours{};       // of the frame's palette
  GifColours colours_before{};  // of the palette the screen was shown in
  GifColours file_colours{};  // of the file's own table, by the DAC's numbers
  std::array<Byte, 256> file_order{};  // each DAC entry's place in the file's table
  bool plain_local_table = false;  // Plain: the frame's palette is not the file's
  std::uint64_t delay_cs = 0;
  GifFrameStyle style = GifFrameStyle::Smallest;
};

struct GifFrameBytes {
  std::vector<Byte> bytes;
  int file_table_top = -1;   // the highest index the frame takes from the file's table; -1: none
  std::uint64_t delay_cs = 0;
};

// What one thread needs to make frames: the encoder and room for a frame's pixels.
struct GifFrameWorkspace {
  GifLzwEncoder lzw;
  std::vector<Byte> mask;      // 1 where the colour changes
  std::vector<Byte> pixels;    // a way of writing them
  std::vector<Byte> data;      // the smallest compressed data so far
  std::vector<Byte> other;     // the data of the way tried last
};

// Makes `job` into `out`.
void EncodeGifFrame(const GifFrameJob& job, GifFrameWorkspace& workspace, GifFrameBytes& out);

}  // namespace platform
