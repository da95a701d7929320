// The DAC's 6-bit levels as the 8-bit colours of image files and screens.
#pragma once

#include "platform/types.h"

namespace platform {

// The one rule for every output of a colour: (v * 255 + 31) / 63, the nearest 8-bit level,
// so 0 -> 0 and 63 -> 255.
constexpr Byte Dac6To8(Byte v) { return static_cast<Byte>((v * 255u + 31u) / 63u); }

}  // namespace platform
