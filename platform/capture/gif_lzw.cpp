#include "platform/capture/gif_lzw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "codes are packed from the lowest bit, bytes in order");

constexpr std::uint32_t kLastCode = 4095;  // 12 bits at most
constexpr std::size_t kBlockBytes = 255;

// How many pixels from row[x] on, before `end`, have row[x]'s colour.
std::size_t RunLength(const Byte* row, std::size_t x, std::size_t end) {
  const Byte colour = row[x];
  const std::uint64_t repeated = colour * 0x0101010101010101ull;
  std::size_t at = x + 1;
  for (; at + 8 <= end; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + at, sizeof word);
    if (std::uint64_t diff = word ^ repeated) return at + static_cast<std::size_t>(std::countr_zero(diff) / 8) - x;
  }
  while (at < end && row[at] == colour) ++at;
  return at - x;
}

}  // namespace

GifLzwEncoder::GifLzwEncoder() : slots_(std::size_t{1} << kTableBits, 0), last_child_(kCodes, 0) {
  used_.reserve(kLastCode);
}

void GifLzwEncoder::reserve_runs(std::size_t pixel_count) {
  // Making the string of a colour repeated n + 1 times takes writing the strings of it
  // repeated 1 to n times first, n(n + 1) / 2 pixels: an image of p pixels makes none
  // longer than sqrt(2p) + 1.
  const std::size_t rows =
      std::min(kCodes, static_cast<std::size_t>(std::sqrt(2.0 * static_cast<double>(pixel_count))) + 3);
  if (rows <= run_rows_) return;
  run_codes_.reset(new std::uint16_t[rows * 256]);
  run_rows_ = rows;
  for (std::uint16_t colour = 0; colour < 256; ++colour) run_codes_[256 + colour] = colour;  // length 1: the root
}

void GifLzwEncoder::clear_table() {
  for (std::uint16_t slot : used_) slots_[slot] = 0;
  used_.clear();
  std::fill(last_child_.begin(), last_child_.begin() + 256, 0u);  // the others are set as they are made
  longest_run_.fill(1);
  next_code_ = clear_code_ + 2;
  code_bits_ = code_size_ + 1;
}

void GifLzwEncoder::put_code(std::uint32_t code) {
  bit_buffer_ |= std::uint64_t{code} << bit_count_;
  bit_count_ += code_bits_;
  if (bit_count_ >= 32) {
    const auto word = static_cast<std::uint32_t>(bit_buffer_);
    std::memcpy(code_bytes_.data() + code_bytes_used_, &word, sizeof word);
    code_bytes_used_ += sizeof word;
    bit_buffer_ >>= 32;
    bit_count_ -= 32;
  }
  // The decoder widens its codes once the next string's code needs another bit.
  if (next_code_ >= (1u << code_bits_) && code_bits_ < 12) ++code_bits_;
}

std::uint32_t GifLzwEncoder::empty_slot(std::uint32_t key) const {
  constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
  std::uint32_t slot = (key * 0x9E3779B1u) >> (32 - kTableBits);
  while (slots_[slot] != 0) slot = (slot + 1) & kMask;
  return slot;
}

void GifLzwEncoder::add_string(std::uint32_t prefix, std::uint32_t pixel, std::uint32_t slot) {
  slots_[slot] = (prefix << 8 | pixel) << 12 | next_code_;
  used_.push_back(static_cast<std::uint16_t>(slot));
  last_child_[prefix] = pixel << 12 | next_code_;
  last_child_[next_code_] = 0;
  std::uint16_t& longest = longest_run_[pixel];
  if (prefix == run_codes_[std::size_t{longest} * 256 + pixel]) {
    ++longest;
    run_codes_[std::size_t{longest} * 256 + pixel] = static_cast<std::uint16_t>(next_code_);
  }
  ++next_code_;
}

std::size_t GifLzwEncoder::take_run(const Byte* row, std::size_t x, std::size_t end, std::uint32_t& current) {
  const std::uint32_t colour = row[x];
  std::size_t run = RunLength(row, x, end);
  std::size_t longest = longest_run_[colour];
  // Each string of the colour that the run fills is written, and the one a pixel longer made.
  while (run > longest) {
    const std::uint32_t code = run_codes_[longest * 256 + colour];
    put_code(code);
    if (next_code_ >= kLastCode) {
      put_code(clear_code_);
      clear_table();
    } else {
      add_string(code, colour, empty_slot(code << 8 | colour));
    }
    run -= longest;
    x += longest;
    longest = longest_run_[colour];
  }
  current = run_codes_[run * 256 + colour];
  return x + run;
}

std::uint32_t GifLzwEncoder::compress(const Byte* row, std::size_t length, bool first, std::uint32_t current) {
  constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
  const std::uint32_t* const slots = slots_.data();
  std::uint32_t* const last_child = last_child_.data();
  std::size_t x = 0;
  if (first) x = take_run(row, 0, length, current);
  while (x < length) {
    const std::uint32_t pixel = row[x];
    // Repeated patterns mostly take the string's latest extension.
    const std::uint32_t recent = last_child[current];
    if (recent != 0 && recent >> 12 == pixel) {
      current = recent & 0xFFF;
      ++x;
      continue;
    }
    const std::uint32_t key = current << 8 | pixel;
    std::uint32_t slot = (key * 0x9E3779B1u) >> (32 - kTableBits);
    std::uint32_t entry = slots[slot];
    while (entry != 0 && entry >> 12 != key) {
      slot = (slot + 1) & kMask;
      entry = slots[slot];
    }
    if (entry != 0) {
      last_child[current] = pixel << 12 | (entry & 0xFFF);
      current = entry & 0xFFF;  // the string goes on
      ++x;
      continue;
    }
    put_code(current);
    if (next_code_ >= kLastCode) {
      // The dictionary is full: start a new one.
      put_code(clear_code_);
      clear_table();
    } else {
      add_string(current, pixel, slot);
    }
    x = take_run(row, x, length, current);  // a new string begins with this pixel
  }
  return current;
}

void GifLzwEncoder::start(std::size_t pixel_count, int code_size) {
  code_size_ = static_cast<std::uint32_t>(std::clamp(code_size, 2, 8));
  clear_code_ = 1u << code_size_;
  // At most a code a pixel, a clear code per full dictionary, and the first clear, the
  // last string and the end: 12 bits each, and a word of slack for the packing.
  const std::size_t most_codes = pixel_count + pixel_count / (kLastCode - 258) + 3;
  if (code_bytes_.size() < most_codes * 3 / 2 + 8) code_bytes_.resize(most_codes * 3 / 2 + 8);
  reserve_runs(pixel_count);
  code_bytes_used_ = 0;
  bit_buffer_ = 0;
  bit_count_ = 0;
  clear_table();
  put_code(clear_code_);
}

void GifLzwEncoder::end(std::uint32_t current, std::vector<Byte>& out) {
  put_code(current);
  put_code(clear_code_ + 1);  // the end
  for (; bit_count_ > 0; bit_count_ = bit_count_ > 8 ? bit_count_ - 8 : 0) {
    code_bytes_[code_bytes_used_++] = static_cast<Byte>(bit_buffer_);
    bit_buffer_ >>= 8;
  }
  out.reserve(out.size() + code_bytes_used_ + code_bytes_used_ / kBlockBytes + 1);
  for (std::size_t at = 0; at < code_bytes_used_; at += kBlockBytes) {
    const std::size_t block = std::min(kBlockBytes, code_bytes_used_ - at);
    out.push_back(static_cast<Byte>(block));
    out.insert(out.end(), code_bytes_.begin() + static_cast<std::ptrdiff_t>(at),
               code_bytes_.begin() + static_cast<std::ptrdiff_t>(at + block));
  }
}

void GifLzwEncoder::encode(const Byte* pixels, int width, int height, std::size_t stride, std::vector<Byte>& out,
                           int code_size) {
  if (width <= 0 || height <= 0) return;
  const auto row_length = static_cast<std::size_t>(width);
  const std::size_t pixel_count = row_length * static_cast<std::size_t>(height);
  start(pixel_count, code_size);
  std::uint32_t current = 0;
  if (stride == row_length) {
    current = compress(pixels, pixel_count, true, current);  // rows that touch are one stream
  } else {
    for (int y = 0; y < height; ++y)
      current = compress(pixels + static_cast<std::size_t>(y) * stride, row_length, y == 0, current);
  }
  end(current, out);
}

}  // namespace platform
