// The LZW compression of GIF image data for 8-bit pixels, fast enough to record every
// changed retrace at 640x400. Each string remembers its latest extension, which repeated
// patterns mostly take; otherwise one probe in a table small enough for the processor's
// first-level cache, emptied by resetting only the slots that were used. A run of one
// colour is taken a string at a time: the strings of a colour repeated are known by their
// length, so a run costs one step per code written rather than one per pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace platform {

class GifLzwEncoder {
 public:
  GifLzwEncoder();

  // Appends the image data of `width` x `height` pixels (rows `stride` bytes apart) to `out`
  // as GIF data sub-blocks, each a length byte and up to 255 bytes, for `code_size` (2 to
  // 8; every pixel below 2^code_size): without the code size byte before them and the
  // empty block that ends them.
  void encode(const Byte* pixels, int width, int height, std::size_t stride, std::vector<Byte>& out,
              int code_size = 8);

 private:
  static constexpr int kTableBits = 13;        // 8192 slots for at most 3838 strings
  static constexpr std::size_t kCodes = 4096;  // 12 bits

  void start(std::size_t pixel_count, int code_size);
  void end(std::uint32_t current, std::vector<Byte>& out);
  void clear_table();
  void put_code(std::uint32_t code);
  // Makes the string `prefix` + `pixel`, which is not in the table, with the next code;
  // `slot` is the empty slot where its key goes.
  void add_string(std::uint32_t prefix, std::uint32_t pixel, std::uint32_t slot);
  std::uint32_t empty_slot(std::uint32_t key) const;
  // Takes the run of one colour that begins a string at `row[x]`, up to `end`: writes the
  // strings that it fills and returns where it stops, with `current` the string left open.
  std::size_t take_run(const Byte* row, std::size_t x, std::size_t end, std::uint32_t& current);
  // Compresses `length` pixels from `row` on, going on with the open string `current`
  // (unless `first`, when they begin the image); returns the string left open.
  std::uint32_t compress(const Byte* row, std::size_t length, bool first, std::uint32_t current);

  // Each slot: the string's key (prefix code << 8 | pixel) << 12 | its code; 0 when empty,
  // since no string's code is below 258.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint16_t> used_;  // the slots filled since the last clear
  // For each string's code, the extension by one pixel last seen: pixel << 12 | its code.
  std::vector<std::uint32_t> last_child_;
  // Makes run_codes_ hold every length that an image of `pixel_count` pixels can reach.
  void reserve_runs(std::size_t pixel_count);

  // The code of `pixel` repeated `length` times at [length * 256 + pixel], for lengths up
  // to longest_run_[pixel]: those strings are always all in the table, as each is made
  // from the one before. Left uninitialised beyond that, so only the lengths used are
  // ever touched; run_rows_ lengths in all, as many as the largest image so far can use.
  std::unique_ptr<std::uint16_t[]> run_codes_;
  std::size_t run_rows_ = 0;
  std::array<std::uint16_t, 256> longest_run_{};
  std::uint32_t code_size_ = 8;     // the pixels' bits: the roots are the codes below 2^code_size_
  std::uint32_t clear_code_ = 256;  // 2^code_size_; the end code follows it
  std::uint32_t next_code_ = 0;
  std::uint32_t code_bits_ = 0;
  std::uint64_t bit_buffer_ = 0;
  std::uint32_t bit_count_ = 0;
  std::vector<Byte> code_bytes_;  // the codes packed, before they are cut into sub-blocks
  std::size_t code_bytes_used_ = 0;
};

}  // namespace platform
