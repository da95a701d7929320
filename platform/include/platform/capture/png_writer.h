// PNG images of the screen: 320x200, 8-bit indexed, with the DAC palette.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/video_data.h"

namespace platform {

// The 6-bit DAC level as an 8-bit one: (v * 255 + 31) / 63, so 0 -> 0 and 63 -> 255.
constexpr Byte Dac6To8(Byte v) { return static_cast<Byte>((v * 255u + 31u) / 63u); }

// Writes `pixels` (width * height palette indices) as an indexed PNG. The file appears
// whole or not at all: it is written beside the target and renamed. Throws
// std::runtime_error with the reason when it cannot be written.
void WriteIndexedPng(const std::string& path, const Byte* pixels, int width, int height,
                     const Palette& palette);

}  // namespace platform
