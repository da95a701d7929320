/// @file
/// The PC's data sizes. Arithmetic on them wraps as the 16-bit processor's does.
#pragma once

#include <cstdint>

namespace platform {

using Byte = std::uint8_t;         ///< an 8-bit value: a colour, a character, a register half
using Word = std::uint16_t;        ///< a 16-bit value: coordinates, lengths, counts
using SignedWord = std::int16_t;   ///< a signed 16-bit value: graphics drivers and modes

/// Truncates to 16 bits: the result of a 16-bit add, subtract or multiply.
constexpr Word ToWord(unsigned long long value) { return static_cast<Word>(value); }
/// The low 8 bits.
constexpr Byte LowByte(unsigned value) { return static_cast<Byte>(value); }
/// The high 8 bits of a word.
constexpr Byte HighByte(Word value) { return static_cast<Byte>(value >> 8); }

}  // namespace platform
