// The PNG writer with arbitrary sizes (up to 320x200), pixels and palettes: the file read
// back holds exactly the picture and the palette's 8-bit levels; a size it cannot write is
// an error that leaves no file behind, and so is success apart from the picture itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "capture_dir.h"
#include "fuzz_check.h"
#include "platform/capture/png_writer.h"
#include "png_file.h"

namespace {

using platform::Byte;

// `count` bytes of `given` over and over (zeros when it is empty), copied in doubling
// blocks rather than byte by byte.
std::vector<Byte> Repeated(const std::vector<Byte>& given, std::size_t count) {
  std::vector<Byte> out(count);
  if (given.empty() || count == 0) return out;
  std::size_t filled = std::min(given.size(), count);
  std::copy_n(given.begin(), filled, out.begin());
  for (; filled < count; filled *= 2)
    std::copy_n(out.begin(), std::min(filled, count - filled), out.begin() + static_cast<std::ptrdiff_t>(filled));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  FuzzedDataProvider input(data, size);
  // Sizes up to the screen's, and none at all: the writer has no path that needs more,
  // and every pixel costs each run its time in zlib.
  const int width = input.ConsumeIntegralInRange<int>(0, 320);
  const int height = input.ConsumeIntegralInRange<int>(0, 200);
  platform::Palette palette{};
  for (platform::Rgb6& entry : palette) {
    // The DAC holds six bits of each level.
    entry.r = input.ConsumeIntegral<Byte>() & 0x3Fu;
    entry.g = input.ConsumeIntegral<Byte>() & 0x3Fu;
    entry.b = input.ConsumeIntegral<Byte>() & 0x3Fu;
  }
  const std::vector<Byte> given = input.ConsumeRemainingBytes<Byte>();
  const std::vector<Byte> pixels = Repeated(given, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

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
