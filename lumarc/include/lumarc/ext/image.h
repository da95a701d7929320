/// @file
/// Lumarc's extension for new programs: pictures from files and into them. 8-bit indexed
/// PNG files are read and written, and the period's paint files, 256-colour PCX, read.
/// Each load reads a file into a surface and its colours into a palette; a file that
/// cannot be taken is refused with the reason, and then both are left as they were.
#pragma once

#include <string>

#include "lumarc/ext/palette.h"
#include "lumarc/ext/surface.h"

namespace lumarc {

/// What a load or a save found: `ok`, or the reason it is not.
struct ImageResult {
  bool ok = false;    ///< the file was read (or written)
  std::string error;  ///< why not, naming the file, when `ok` is false
  int width = 0;      ///< the picture's width, as the file's header gives it (also when refused as too large)
  int height = 0;     ///< and its height
};

/// Reads an indexed PNG (colour type 3, at 1, 2, 4 or 8 bits a pixel, interlaced or not)
/// into `surface`, which takes the picture's size, and its colour table, made 6-bit
/// (each level >> 2), into `palette`; entries past the table are black and a tRNS chunk
/// is ignored. A Buffer keeps the screen's size: it takes a picture of at most 320x200 at
/// its top left, the rest colour 0. Refused, with both left as they were: a file that is
/// missing or not a regular file, not a PNG, of another colour type (greyscale, RGB, with
/// alpha), larger than Surface::kMaxSide either way (or than the Buffer), damaged or
/// truncated.
ImageResult LoadPng(const std::string& path, Surface& surface, Palette& palette);

/// Writes `surface` as an 8-bit indexed PNG with the 256 colours of `palette` (the 6-bit
/// levels made 8-bit as every picture the PC shows is, (v * 255 + 31) / 63, so that
/// LoadPng gives them back exactly). The file appears whole or not at all. Refused: an
/// empty surface, a path that cannot be written.
ImageResult SavePng(const std::string& path, const Surface& surface, const Palette& palette);

/// Reads a 256-colour PCX file (one plane of 8 bits, run-length encoded, the palette of
/// 768 bytes after the byte 0Ch at the end of the file) into `surface` and `palette`, as
/// LoadPng does. Refused, with both left as they were: a file that is missing or not a
/// regular file, not a PCX, of fewer colours or more planes, without the palette at its
/// end, larger than Surface::kMaxSide either way (or than the Buffer), damaged (a run of
/// no pixels, rows shorter than the picture) or truncated.
ImageResult LoadPcx(const std::string& path, Surface& surface, Palette& palette);

}  // namespace lumarc
