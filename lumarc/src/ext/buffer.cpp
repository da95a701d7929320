#include "lumarc/ext/buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime.h"

namespace lumarc {

void ClearBuffer(Buffer& buffer, Byte colour) { buffer.pixels.fill(colour); }

void BlitBuffer(const Buffer& buffer) { BlitRect(buffer, 0, 0, Buffer::kWidth, Buffer::kHeight); }

void BlitRect(const Buffer& buffer, Word x, Word y, Word w, Word h) {
  const int left = std::min<int>(x, Buffer::kWidth);
  const int top = std::min<int>(y, Buffer::kHeight);
  const int right = std::min<int>(left + w, Buffer::kWidth);
  const int bottom = std::min<int>(top + h, Buffer::kHeight);
  const int width = right - left;
  if (width <= 0 || bottom <= top) return;
  if (UseBios) {
    for (int row = top; row < bottom; ++row)
      for (int column = left; column < right; ++column)
        BiosPlot(static_cast<Word>(column), static_cast<Word>(row), buffer.at(column, row));
    return;
  }
  // Row by row, each charged as it is copied, so that a retrace during a long copy shows
  // the part done, as the monitor would.
  Byte* video = platform::VideoMemory();
  for (int row = top; row < bottom; ++row) {
    const std::size_t offset = static_cast<std::size_t>(row * Buffer::kWidth + left);
    std::memcpy(video + offset, buffer.pixels.data() + offset, static_cast<std::size_t>(width));
    platform::ChargeVideoWrites(static_cast<std::uint64_t>(width));
  }
}

}  // namespace lumarc
