// What the picture loaders share: the file opened for reading (a regular file only: a
// FIFO or a device might block or never end), the size check against the surface that is
// to take the picture, and putting a picture and its colours in place, all at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "lumarc/ext/image.h"

namespace lumarc::detail {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "'path'", as every message names the file.
std::string Quoted(const std::string& path);

// A refusal with its message, and the picture's size when it is known.
ImageResult Refused(std::string message, int width = 0, int height = 0);

// Opens `path` for reading: the file and its size in bytes, or a null file and, in
// `error`, why not ("cannot open 'x': No such file or directory").
File OpenPicture(const std::string& path, std::uint64_t& size, std::string& error);

// Why `into` cannot take a picture of width x height from `path` (empty when it can): a
// surface takes at most Surface::kMaxSide each way, a Buffer at most its own size.
std::string SizeRefusal(const std::string& path, const Surface& into, std::int64_t width, std::int64_t height);

// Puts the picture and its colours in place: a resizable surface becomes the picture, a
// Buffer takes it at its top left over colour 0.
ImageResult Accept(Surface& into, Palette& palette, Surface&& picture, const Palette& colours);

}  // namespace lumarc::detail
