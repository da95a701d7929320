/// @file
/// Lumarc's extension for new programs: an off-screen picture of the screen's size, drawn
/// into freely and copied to video memory in one go, the whole or a rectangle.
#pragma once

#include <string>

#include "lumarc/ext/palette.h"
#include "lumarc/ext/surface.h"
#include "lumarc/pixels.h"

namespace lumarc {

/// The surface of the screen's size, 320x200, row by row as in video memory; its size is
/// fixed for good. Everything that takes a surface takes a buffer.
class Buffer : public Surface {
 public:
  static constexpr int kWidth = 320;   ///< pixels across, as the screen
  static constexpr int kHeight = 200;  ///< rows, as the screen

  /// 320x200 pixels of colour 0.
  Buffer() : Surface(kWidth, kHeight, FixedSize{}) {}
  /// A copy of another buffer.
  Buffer(const Buffer& other) : Surface(other, FixedSize{}) {}
  /// A copy of a surface of the screen's size; throws std::invalid_argument for any other.
  explicit Buffer(const Surface& other) : Buffer() { Surface::operator=(other); }
  /// The pixels of another buffer.
  Buffer& operator=(const Buffer& other) = default;
  ~Buffer() = default;
};

/// Gives every pixel of the buffer `colour`.
void ClearBuffer(Buffer& buffer, Byte colour);

/// Copies the buffer to the screen, on the pixel path that UseBios picks: straight into
/// video memory as one block move, or every pixel through the BIOS.
void BlitBuffer(const Buffer& buffer);
/// Copies the rectangle of w x h pixels at (x, y) to the same place on the screen, on the
/// same paths. Unlike the library's own operations it clips: only what lies on the screen.
void BlitRect(const Buffer& buffer, Word x, Word y, Word w, Word h);

/// What LoadGif found: `ok`, or the reason it is not.
struct GifLoad {
  bool ok = false;    ///< the file was read into the buffer and the palette
  std::string error;  ///< why not, for the user, when `ok` is false
  /// The file's logical screen size, also when it is refused for it; when the first image
  /// is what is refused (its size or its place), that image's size. 0 while unknown.
  int width = 0;
  int height = 0;  ///< see `width`
};

/// Reads the first image of a GIF file of at most 320x200 into `buffer` (at its place on
/// the logical screen, the rest in the background colour) and its colours, made 6-bit,
/// into `palette` (the image's own table or else the file's, entries past it black). The
/// sizes are checked from the descriptors before any pixel is decoded, and the images
/// after the first are not read. Fails, leaving both as they were, for a file that is
/// missing or unreadable, not a GIF, damaged or cut short, larger than 320x200 or with a
/// first image larger than that or outside its screen, or without a colour table.
GifLoad LoadGif(const std::string& path, Buffer& buffer, Palette& palette);

}  // namespace lumarc
