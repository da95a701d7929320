// The PC's data sizes. Arithmetic on them wraps as the 16-bit processor's does.
#pragma once

#include <cstdint>

namespace platform {

using Byte = std::uint8_t;
using Word = std::uint16_t;
using SignedWord = std::int16_t;

// Truncates to 16 bits: the result of a 16-bit add, subtract or multiply.
constexpr Word ToWord(unsigned long long value) { return static_cast<Word>(value); }
constexpr Byte LowByte(unsigned value) { return static_cast<Byte>(value); }
constexpr Byte HighByte(Word value) { return static_cast<Byte>(value >> 8); }

}  // namespace platform
