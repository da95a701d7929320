// Reading back an indexed PNG as libpng sees it, for the tests and the fuzz targets alike:
// no test framework here, each caller reports a failure its own way.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct PngImage {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int colour_type = -1;
  std::vector<png_color> palette;
  std::vector<unsigned char> pixels;  // one byte a pixel, row by row
};

// The file at `path` read whole into `image`; false when it cannot be opened or is not a
// valid PNG (libpng says why on standard error).
inline bool ReadPngFile(const std::string& path, PngImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool valid = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bit_depth = png_get_bit_depth(png, info);
    image.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image.palette.assign(colours, colours + count);
    const auto row_bytes = static_cast<std::size_t>(image.width);
    image.pixels.resize(row_bytes * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y) * row_bytes, nullptr);
    png_read_end(png, nullptr);
    valid = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return valid;
}

}  // namespace testing_support
