// The PNG writer with arbitrary sizes, pixels and palettes: the file read back holds
// exactly the picture and the palette's 8-bit levels; a size it cannot write is an error
// that leaves no file behind, and so is success apart from the picture itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "capture_dir.h"
#include "fuzz_check.h"
#include "platform/capture/png_writer.h"
#include "png_file.h"

using platform::Byte;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  FuzzedDataProvider input(data, size);
  // Sizes up to four times the screen's each way, and none at all.
  const int width = input.ConsumeIntegralInRange<int>(0, 1280);
  const int height = input.ConsumeIntegralInRange<int>(0, 800);
  platform::Palette palette{};
  for (platform::Rgb6& entry : palette) {
    // The DAC holds six bits of each level.
    entry.r = input.ConsumeIntegral<Byte>() & 0x3Fu;
    entry.g = input.ConsumeIntegral<Byte>() & 0x3Fu;
    entry.b = input.ConsumeIntegral<Byte>() & 0x3Fu;
  }
  const std::vector<Byte> given = input.ConsumeRemainingBytes<Byte>();
  std::vector<Byte> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < pixels.size() && !given.empty(); ++i) pixels[i] = given[i % given.size()];

  const std::string path = dir.path("picture.png");
  bool written = true;
  try {
    platform::WriteIndexedPng(path, pixels.data(), width, height, palette);
  } catch (const std::runtime_error& error) {
    written = false;
    FUZZ_CHECK(std::string(error.what()).find(path) != std::string::npos);
  }
  FUZZ_CHECK(written == (width > 0 && height > 0));
  const std::vector<std::string> files = dir.files();
  if (!written) {
    FUZZ_CHECK(files.empty());
    return 0;
  }
  FUZZ_CHECK(files.size() == 1 && files[0] == "picture.png");

  testing_support::PngImage image;
  FUZZ_CHECK(testing_support::ReadPngFile(path, image));
  FUZZ_CHECK(image.width == width && image.height == height);
  FUZZ_CHECK(image.bit_depth == 8 && image.colour_type == PNG_COLOR_TYPE_PALETTE);
  FUZZ_CHECK(image.palette.size() == palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    FUZZ_CHECK(image.palette[i].red == platform::Dac6To8(palette[i].r));
    FUZZ_CHECK(image.palette[i].green == platform::Dac6To8(palette[i].g));
    FUZZ_CHECK(image.palette[i].blue == platform::Dac6To8(palette[i].b));
  }
  FUZZ_CHECK(image.pixels == pixels);
  dir.clear();
  return 0;
}
