/// @file
/// The PC's data sizes. Arithmetic on them wraps as the 16-bit processor's does.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

using Byte = std::uint8_t;         ///< an 8-bit value: a colour, a character, a register half
using Word = std::uint16_t;        ///< a 16-bit value: coordinates, lengths, counts
using SignedWord = std::int16_t;   ///< a signed 16-bit value: graphics drivers and modes

/// One DAC entry: 6-bit red, green and blue (0-63).
struct Rgb6 {
  Byte r = 0;  ///< red, 0-63
  Byte g = 0;  ///< green, 0-63
  Byte b = 0;  ///< blue, 0-63
  /// Equal when all three are.
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

/// The DAC's 256 entries.
using Palette = std::array<Rgb6, 256>;

/// Truncates to 16 bits: the result of a 16-bit add, subtract or multiply.
constexpr Word ToWord(unsigned long long value) { return static_cast<Word>(value); }
/// The low 8 bits.
constexpr Byte LowByte(unsigned value) { return static_cast<Byte>(value); }
/// The high 8 bits of a word.
constexpr Byte HighByte(Word value) { return static_cast<Byte>(value >> 8); }

}  // namespace platform
