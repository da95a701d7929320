/*
 * Encodes palette-index pixels as an 8-bit PNG through libpng into a part file, which is then
 * renamed to the target or left for the caller to place. WriteIndexedPng builds on
 * WriteIndexedPngBeside, which creates the file, wraps its descriptor in a stdio stream and hands
 * that to Encode. Encoding failures come back as a reason string, turned into an exception once
 * the part file is removed.
 */
#include "platform/capture/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "platform/capture/part_file.h"

namespace platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng requires that this never returns: it leaves the message in Encode's string, then jumps
// back to the setjmp there.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Writes the image through libpng; returns the reason on failure, empty on success.
std::string Encode(std::FILE* file, const Byte* pixels, int width, int height, const Palette& palette) {
  std::string reason;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnPngError, OnPngWarning);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // Both vectors are built before setjmp, so a jump back skips no destructor. Rows point into the
  // caller's pixels: at width 320, row 2 starts at offset 640.
  std::vector<png_color> colours(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i)
    colours[i] = png_color{Dac6To8(palette[i].r), Dac6To8(palette[i].g), Dac6To8(palette[i].b)};
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * width);

  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
  } else if (reason.empty()) {
    // An empty reason means success to the caller, so a failure without a message still needs a
    // text.
    reason = "PNG encoding failed";
  }
  png_destroy_write_struct(&png, &info);
  return reason;
}

}  // namespace

std::string WriteIndexedPngBeside(const std::string& path, const Byte* pixels, int width, int height,
                                  const Palette& palette) {
  std::string partial;
  int fd = CreatePartFile(path, partial);
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "wb"));
  std::string reason;
  if (!file) {
    // A failed fdopen leaves the descriptor open; errno is read before close() can change it.
    reason = std::strerror(errno);
    close(fd);
  } else {
    reason = Encode(file.get(), pixels, width, height, palette);
    if (reason.empty() && std::fflush(file.get()) != 0) reason = std::strerror(errno);
    // release() keeps the deleter from closing the stream twice. The close runs even after a
    // failure, and the first reason is kept.
    if (std::fclose(file.release()) != 0 && reason.empty()) reason = std::strerror(errno);
  }
  if (!reason.empty()) {
    std::remove(partial.c_str());
    throw std::runtime_error("cannot write " + path + ": " + reason);
  }
  return partial;
}

void WriteIndexedPng(const std::string& path, const Byte* pixels, int width, int height,
                     const Palette& palette) {
  std::string partial = WriteIndexedPngBeside(path, pixels, width, height, palette);
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    std::remove(partial.c_str());
    throw std::runtime_error("cannot write " + path + ": " + reason);
  }
}

}  // namespace platform
