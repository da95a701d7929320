// The PNG writer with arbitrary sizes, pixels and palettes: the file read back holds
// exactly the picture and the palette's 8-bit levels; a size it cannot write is an error
// that leaves no file behind, and so is success apart from the picture itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "capture_dir.h"
#include "fuzz_check.h"
#include "platform/capture/png_writer.h"

namespace {

using platform::Byte;

struct Image {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = -1;
  std::vector<png_color> palette;
  std::vector<Byte> pixels;
};

[[noreturn]] void OnReadError(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "libpng: %s\n", message);
  png_longjmp(png, 1);
}

Image ReadPng(const std::string& path) {
  Image image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(file != nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnReadError, nullptr);
  png_infop info = png_create_info_struct(png);
  bool valid = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.bit_depth = png_get_bit_depth(png, info);
    image.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image.palette.assign(colours, colours + count);
    image.pixels.resize(std::size_t{image.width} * image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) png_read_row(png, image.pixels.data() + std::size_t{y} * image.width, nullptr);
    png_read_end(png, nullptr);
    valid = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  FUZZ_CHECK(valid);
  return image;
}

}  // namespace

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

  const Image image = ReadPng(path);
  FUZZ_CHECK(image.width == static_cast<png_uint_32>(width) && image.height == static_cast<png_uint_32>(height));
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
