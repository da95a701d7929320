// The LZW compression of GIF image data for 8-bit pixels, fast enough to record every
// changed retrace at 640x400: each string remembers its latest extension, which runs and
// repeated patterns mostly take; otherwise one probe in a table small enough for the
// processor's first-level cache, emptied by resetting only the slots that were used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace platform {

class GifLzwEncoder {
 public:
  GifLzwEncoder();

  // Appends the image data of `width` x `height` pixels (rows `stride` bytes apart) to `out`
  // as GIF data sub-blocks, each a length byte and up to 255 bytes, for a code size of 8:
  // without the code size byte before them and the empty block that ends them.
  void encode(const Byte* pixels, int width, int height, std::size_t stride, std::vector<Byte>& out);

 private:
  static constexpr int kTableBits = 13;  // 8192 slots for at most 3838 strings

  void clear_table();
  void put_code(std::uint32_t code);
  void flush_bits();
  void put_byte(Byte byte);

  // Each slot: the string's key (prefix code << 8 | pixel) << 12 | its code; 0 when empty,
  // since no string's code is below 258.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint16_t> used_;  // the slots filled since the last clear
  // For each string's code, the extension by one pixel last seen: pixel << 12 | its code.
  std::vector<std::uint32_t> last_child_;
  std::uint32_t next_code_ = 0;
  std::uint32_t code_bits_ = 0;
  std::uint64_t bit_buffer_ = 0;
  std::uint32_t bit_count_ = 0;
  std::vector<Byte>* out_ = nullptr;
  std::size_t block_start_ = 0;  // where the length byte of the open block is
};

}  // namespace platform
