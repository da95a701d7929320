// Lines, outlines and boxes. HLine and VLine pick the pixel path from UseBios at each
// call; the four box operations draw only through them. All arithmetic is 16-bit and
// wraps, and a loop from a first to a last value does not run when first > last.
#include "lumarc/lines.h"

#include <cstring>

#include "platform/runtime.h"
#include "word_loop.h"

namespace lumarc {

namespace {

using detail::ForUp;
using detail::Minus;
using detail::Plus;

// The colour of the shaded boxes: raised by one after every `step` lines drawn.
struct ShadeColour {
  Word colour;
  Word drawn = 0;
  void advance(Word step) {
    drawn = Plus(drawn, 1);
    if (drawn == step) {  // deliberate: equality only, so a step of 0 keeps one colour
      colour = Plus(colour, 1);
      drawn = 0;
    }
  }
};

}  // namespace

void HLine(Word x, Word y, Word len, Word colour) {
  if (UseBios != 0) {
    // Columns past 319 are handed to the BIOS as they are.
    ForUp(x, Plus(x, len), [&](Word i) { BiosPlot(i, y, colour); });
    return;
  }
  const Word first = PixelOffset(x, y);
  const Word last = Plus(first, len);
  if (first > last) return;  // deliberate: a run that would pass offset 65535 draws nothing
  const std::size_t count = std::size_t{last} - first + 1;  // up to the whole 64 KiB window
  std::memset(platform::VideoMemory() + first, platform::LowByte(colour), count);
  platform::ChargeVideoWrites(count);
}

void VLine(Word x, Word y, Word len, Word colour) {
  if (UseBios != 0) {
    // deliberate: the BIOS path writes rows y to y + len, one more pixel than the direct path
    ForUp(y, Plus(y, len), [&](Word j) { BiosPlot(x, j, colour); });
    return;
  }
  // deliberate: the direct path writes len pixels (rows y to y + len - 1), wrapping mod 65536
  platform::Byte* const video = platform::VideoMemory();
  const platform::Byte value = platform::LowByte(colour);
  Word offset = PixelOffset(x, y);
  for (Word k = len; k != 0; --k) {
    video[offset] = value;
    offset = Plus(offset, 320);
  }
  platform::ChargeVideoWrites(len);
}

void Outline(Word x1, Word y1, Word x2, Word y2, Word colour) {
  const Word w = Minus(x2, x1);
  const Word h = Minus(y2, y1);
  HLine(x1, y1, w, colour);  // top
  VLine(x2, y1, h, colour);  // right
  HLine(x1, y2, w, colour);  // bottom
  VLine(x1, y1, h, colour);  // left
}

void FillBox(Word x1, Word y1, Word x2, Word y2, Word colour) {
  const Word h = Minus(y2, y1);
  // deliberate: through VLine, so the direct path leaves row y2 undrawn and the BIOS path draws it
  ForUp(x1, x2, [&](Word i) { VLine(i, y1, h, colour); });
}

void ShadeColumns(Word x1, Word y1, Word x2, Word y2, Word colour, Word step) {
  const Word h = Minus(y2, y1);
  ShadeColour shade{colour};
  ForUp(x1, x2, [&](Word i) {
    VLine(i, y1, h, shade.colour);
    shade.advance(step);
  });
}

void ShadeRows(Word x1, Word y1, Word x2, Word y2, Word colour, Word step) {
  const Word w = Minus(x2, x1);
  ShadeColour shade{colour};
  ForUp(y1, y2, [&](Word j) {
    HLine(x1, j, w, shade.colour);
    shade.advance(step);
  });
}

}  // namespace lumarc
