// Lines, outlines and boxes. HLine and VLine pick the pixel path from UseBios at each
// call; the outline and the shaded boxes draw only through them, and FillBox's direct
// path writes the very bytes that VLine would, column by column, at the same charge. All arithmetic is 16-bit and
// wraps, and a loop from a first to a last value does not run when first > last.
#include "lumarc/lines.h"

#include <algorithm>
#include <cstdint>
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

// Stores `value` at `rows` offsets down from `offset`, 320 apart, wrapping at 65536: in
// runs that stay inside the window, each a plain loop of stores.
void WriteColumn(platform::Byte* video, Word offset, std::uint32_t rows, platform::Byte value) {
  while (rows != 0) {
    const std::uint32_t fit = (0xFFFFu - offset) / 320u + 1u;  // rows before passing 65535
    const std::uint32_t run = rows < fit ? rows : fit;
    const std::uint32_t end = offset + run * 320u;
    for (std::uint32_t i = offset; i != end; i += 320u) video[i] = value;
    offset = static_cast<Word>(end);
    rows -= run;
  }
}

// `columns` columns of `rows` pixels, the first at `offset`, the others to its right: as
// rows where the block stays inside the window (one run where the rows touch), else column
// by column with the wrap. All one value, so the order leaves the same bytes.
void WriteBlock(platform::Byte* video, Word offset, std::uint32_t columns, std::uint32_t rows,
                platform::Byte value) {
  if (rows == 0) return;
  const std::uint32_t last = offset + (rows - 1) * 320u + columns - 1;
  if (last > 0xFFFFu) {
    for (std::uint32_t c = 0; c < columns; ++c) WriteColumn(video, static_cast<Word>(offset + c), rows, value);
  } else if (columns >= 320) {
    std::memset(video + offset, value, last - offset + 1);
  } else {
    for (std::uint32_t r = 0; r < rows; ++r) std::memset(video + offset + r * 320u, value, columns);
  }
}

// The BIOS paths, kept out of line so that the direct paths save no registers for them.
[[gnu::noinline]] void BiosHLine(Word x, Word y, Word len, Word colour) {
  // Columns past 319 are handed to the BIOS as they are.
  ForUp(x, Plus(x, len), [&](Word i) { BiosPlot(i, y, colour); });
}

// A run with an event inside it: written first, then charged, so the event sees it.
[[gnu::noinline]] void HLineAcrossAnEvent(platform::Byte* run, platform::Byte value, std::size_t count) {
  std::memset(run, value, count);
  platform::ChargeVideoWrites(count);
}

[[gnu::noinline]] void BiosVLine(Word x, Word y, Word len, Word colour) {
  // deliberate: the BIOS path writes rows y to y + len, one more pixel than the direct path
  ForUp(y, Plus(y, len), [&](Word j) { BiosPlot(x, j, colour); });
}

}  // namespace

void HLine(Word x, Word y, Word len, Word colour) {
  if (UseBios != 0) return BiosHLine(x, y, len, colour);
  const Word first = PixelOffset(x, y);
  const Word last = Plus(first, len);
  if (first > last) return;  // deliberate: a run that would pass offset 65535 draws nothing
  const std::size_t count = std::size_t{last} - first + 1;  // up to the whole 64 KiB window
  bool charged = false;
  platform::Byte* const run = platform::VideoMemoryForWrites(count, charged) + first;
  if (!charged) return HLineAcrossAnEvent(run, platform::LowByte(colour), count);
  std::memset(run, platform::LowByte(colour), count);
}

void VLine(Word x, Word y, Word len, Word colour) {
  if (UseBios != 0) return BiosVLine(x, y, len, colour);
  // deliberate: the direct path writes len pixels (rows y to y + len - 1), wrapping mod 65536
  WriteColumn(platform::VideoMemory(), PixelOffset(x, y), len, platform::LowByte(colour));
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
  if (UseBios != 0) {
    // deliberate: column by column through VLine, so the BIOS path draws row y2 too
    ForUp(x1, x2, [&](Word i) { VLine(i, y1, h, colour); });
    return;
  }
  // The direct path draws what VLine would, column by column: h rows from y1, so row y2
  // stays undrawn. Columns that all finish before the clock's next event are drawn as one
  // block, which no one sees until it is whole; the column that reaches the event is drawn
  // alone, so that the event sees the screen as it would.
  platform::Byte* const video = platform::VideoMemory();
  const platform::Byte value = platform::LowByte(colour);
  std::uint32_t next = x1;
  const std::uint32_t end = x1 > x2 ? x1 : x2 + 1u;
  while (next != end) {
    const std::uint64_t fit = h == 0 ? platform::kNoLimit : platform::VideoWritesBeforeEvent() / h;
    const std::uint32_t block = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - next, fit));
    WriteBlock(video, PixelOffset(static_cast<Word>(next), y1), block, h, value);
    platform::ChargeVideoWrites(std::uint64_t{block} * h);
    next += block;
    if (next != end) VLine(static_cast<Word>(next++), y1, h, colour);
  }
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
