#include "platform/capture/gif_lzw.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint32_t kClearCode = 256;
constexpr std::uint32_t kEndCode = 257;
constexpr std::uint32_t kFirstCode = 258;
constexpr std::uint32_t kLastCode = 4095;  // 12 bits at most
constexpr std::uint32_t kStartBits = 9;
constexpr std::size_t kBlockBytes = 255;

}  // namespace

GifLzwEncoder::GifLzwEncoder() : slots_(std::size_t{1} << kTableBits, 0), last_child_(kLastCode + 1, 0) {
  used_.reserve(kLastCode);
}

void GifLzwEncoder::clear_table() {
  for (std::uint16_t slot : used_) slots_[slot] = 0;
  used_.clear();
  std::fill(last_child_.begin(), last_child_.begin() + 256, 0u);  // the others are set as they are made
  next_code_ = kFirstCode;
  code_bits_ = kStartBits;
}

void GifLzwEncoder::put_byte(Byte byte) {
  std::vector<Byte>& out = *out_;
  if (out.size() - block_start_ == kBlockBytes + 1) {
    block_start_ = out.size();
    out.push_back(0);
  }
  out.push_back(byte);
  ++out[block_start_];
}

void GifLzwEncoder::put_code(std::uint32_t code) {
  bit_buffer_ |= std::uint64_t{code} << bit_count_;
  bit_count_ += code_bits_;
  while (bit_count_ >= 8) {
    put_byte(static_cast<Byte>(bit_buffer_));
    bit_buffer_ >>= 8;
    bit_count_ -= 8;
  }
  // The decoder widens its codes once the next string's code needs another bit.
  if (next_code_ >= (1u << code_bits_) && code_bits_ < 12) ++code_bits_;
}

void GifLzwEncoder::flush_bits() {
  if (bit_count_ > 0) put_byte(static_cast<Byte>(bit_buffer_));
  bit_buffer_ = 0;
  bit_count_ = 0;
}

void GifLzwEncoder::encode(const Byte* pixels, int width, int height, std::size_t stride, std::vector<Byte>& out) {
  if (width <= 0 || height <= 0) return;
  out_ = &out;
  block_start_ = out.size();
  out.push_back(0);
  clear_table();
  put_code(kClearCode);

  constexpr std::uint32_t kMask = (1u << kTableBits) - 1;
  std::uint32_t* const slots = slots_.data();
  std::uint32_t* const last_child = last_child_.data();
  std::uint32_t current = pixels[0];
  for (int y = 0; y < height; ++y) {
    const Byte* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = y == 0 ? 1 : 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      // Runs of a colour and repeated patterns mostly take the string's latest extension.
      const std::uint32_t recent = last_child[current];
      if (recent != 0 && recent >> 12 == pixel) {
        current = recent & 0xFFF;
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
        continue;
      }
      put_code(current);
      if (next_code_ >= kLastCode) {
        // The dictionary is full: start a new one.
        put_code(kClearCode);
        clear_table();
      } else {
        slots[slot] = key << 12 | next_code_;
        used_.push_back(static_cast<std::uint16_t>(slot));
        last_child[current] = pixel << 12 | next_code_;
        last_child[next_code_++] = 0;
      }
      current = pixel;
    }
  }
  put_code(current);
  put_code(kEndCode);
  flush_bits();
  if (out.size() - block_start_ == 1) out.pop_back();  // no empty block before the end
  out_ = nullptr;
}

}  // namespace platform
