// PNG images of the screen: 8-bit indexed, at the picture's size, with the DAC palette.
#pragma once

#include <string>

#include "platform/capture/dac.h"
#include "platform/types.h"
#include "platform/pc/video_data.h"

namespace platform {

// Writes `pixels` (width * height palette indices) as an indexed PNG. The file appears
// whole or not at all: it is written beside the target and renamed. Throws
// std::runtime_error with the reason when it cannot be written.
void WriteIndexedPng(const std::string& path, const Byte* pixels, int width, int height,
                     const Palette& palette);

// The same, written to a new part file beside `path` (see part_file.h) and left there,
// closed, for the caller to put in place; returns its name.
std::string WriteIndexedPngBeside(const std::string& path, const Byte* pixels, int width, int height,
                                  const Palette& palette);

}  // namespace platform
