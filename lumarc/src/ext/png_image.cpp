// Indexed PNG files through libpng. The header is read first and checked (the colour
// type, and the size against what the surface takes) before any pixel memory is asked
// for; then the rows are decoded into a picture of their own, which replaces the
// surface only once the whole file has been read.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_file.h"
#include "lumarc/ext/image.h"
#include "platform/capture/png_writer.h"

namespace lumarc {

namespace {

using detail::Quoted;
using detail::Refused;

// What libpng's callbacks report to the loader: the file, and how a read went wrong.
struct Reading {
  std::FILE* file = nullptr;
  bool ended_early = false;  // the file ended before libpng had what it asked for
  std::string error;         // libpng's reason
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<Reading*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, png_size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, reading->file) != length) {
    reading->ended_early = true;
    png_error(png, "the file ends early");
  }
}

const char* ColourTypeName(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "a greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "a greyscale-with-alpha";
    case PNG_COLOR_TYPE_RGB: return "an RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "an RGB-with-alpha";
    default: return "an unknown kind of";
  }
}

// libpng's read and info structures for one file, destroyed together.
class PngReader {
 public:
  explicit PngReader(Reading& reading)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {
    if (!png_ || !info_) throw std::bad_alloc();
    png_set_read_fn(png_, &reading, OnRead);
    // The loader checks the size itself, so that a refusal can give it; the chunks that
    // libpng keeps in memory stay within its own bound.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_benign_errors(png_, 1);  // an index past the colour table is black, as in a GIF
  }
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

// The header: false when libpng gave up (the reason is in `reading`).
bool ReadHeader(const PngReader& reader, png_uint_32& width, png_uint_32& height, int& colour_type) {
  png_structp png = reader.png();
  png_infop info = reader.info();
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  colour_type = png_get_color_type(png, info);
  return true;
}

// The colour table and the rows, one byte a pixel, into `rows` (already the right size).
bool ReadPixels(const PngReader& reader, std::vector<png_bytep>& rows, Palette& colours) {
  png_structp png = reader.png();
  png_infop info = reader.info();
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_colorp table = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &table, &count) == 0) png_error(png, "the colour table (PLTE) is missing");
  for (int i = 0; i < count && i < 256; ++i)
    colours[static_cast<std::size_t>(i)] =
        Rgb6{static_cast<Byte>(table[i].red >> 2), static_cast<Byte>(table[i].green >> 2), static_cast<Byte>(table[i].blue >> 2)};
  png_set_packing(png);  // 1, 2 and 4 bits a pixel become a byte each
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

ImageResult LoadPng(const std::string& path, Surface& surface, Palette& palette) {
  std::uint64_t size = 0;
  std::string error;
  detail::File file = detail::OpenPicture(path, size, error);
  if (!file) return Refused(error);
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
    return Refused(Quoted(path) + " is not a PNG file");

  Reading reading;
  reading.file = file.get();
  PngReader reader(reading);
  auto damaged = [&](int width = 0, int height = 0) {
    return Refused(Quoted(path) + (reading.ended_early ? " is truncated" : " is damaged: " + reading.error), width,
                   height);
  };
  png_uint_32 width = 0, height = 0;
  int colour_type = 0;
  if (!ReadHeader(reader, width, height, colour_type))  // the size, when its chunk came before the fault
    return damaged(static_cast<int>(png_get_image_width(reader.png(), reader.info())),
                   static_cast<int>(png_get_image_height(reader.png(), reader.info())));
  const int w = static_cast<int>(width), h = static_cast<int>(height);  // at most 2^31 - 1, as libpng checks
  if (colour_type != PNG_COLOR_TYPE_PALETTE)
    return Refused(Quoted(path) + " is " + ColourTypeName(colour_type) + " PNG: only indexed (palette) PNG files are read",
                   w, h);
  if (std::string refusal = detail::SizeRefusal(path, surface, w, h); !refusal.empty()) return Refused(refusal, w, h);

  Surface picture(w, h);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < h; ++y) rows[static_cast<std::size_t>(y)] = picture.data() + static_cast<std::ptrdiff_t>(y) * w;
  Palette colours{};
  if (!ReadPixels(reader, rows, colours)) return damaged(w, h);
  return detail::Accept(surface, palette, std::move(picture), colours);
}

ImageResult SavePng(const std::string& path, const Surface& surface, const Palette& palette) {
  ImageResult result;
  result.width = surface.width();
  result.height = surface.height();
  if (surface.width() == 0 || surface.height() == 0) {
    result.error = "cannot write " + Quoted(path) + ": the surface is empty (" + std::to_string(surface.width()) + "x" +
                   std::to_string(surface.height()) + ")";
    return result;
  }
  try {
    platform::WriteIndexedPng(path, surface.data(), surface.width(), surface.height(), palette);
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace lumarc
