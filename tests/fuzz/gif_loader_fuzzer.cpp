// The GIF loader with arbitrary files. No input may crash it, run long or allocate much
// (the runs' time and memory limits hold it to that). A file that it refuses leaves the
// buffer and the palette as they were and is named in the message; a file whose blocks
// end before its first image's data does, or whose first image is beyond the screen, is
// refused; any other file is accepted exactly when giflib's own full decode of its screen
// and first image alone succeeds with a colour table, and then gives exactly that image
// and those colours.
#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture_dir.h"
#include "fuzz_check.h"
#include "lumarc/ext/buffer.h"

namespace {

using lumarc::Buffer;
using platform::Byte;

// The file's first image as its blocks lay it out, found by their lengths alone.
struct Layout {
  bool whole = false;        // the blocks reach the end of the first image's data
  bool described = false;    // its descriptor, its table and a code size of at most 8 are there
  int screen_width = 0, screen_height = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::size_t header_end = 0;  // past the screen descriptor and its table
  std::size_t image = 0;       // where the image's descriptor begins
  std::size_t end = 0;         // past the empty sub-block that ends its data
};

int Word(const std::uint8_t* at) { return at[0] | at[1] << 8; }

Layout FirstImage(const std::uint8_t* data, std::size_t size) {
  Layout layout;
  if (size < 13) return layout;
  layout.screen_width = Word(data + 6);
  layout.screen_height = Word(data + 8);
  const auto table = [](std::uint8_t flags) -> std::size_t { return flags & 0x80u ? 3u << ((flags & 7u) + 1) : 0; };
  // Past the sub-blocks from `at`, their empty one included; 0 when the file ends first.
  const auto sub_blocks = [&](std::size_t at) -> std::size_t {
    while (at < size && data[at] != 0) at += std::size_t{data[at]} + 1;
    return at < size ? at + 1 : 0;
  };
  std::size_t at = 13 + table(data[10]);
  layout.header_end = at;
  while (at < size && data[at] == 0x21) {  // an extension: its label, then its sub-blocks
    at = at + 2 <= size ? sub_blocks(at + 2) : 0;
    if (at == 0) return layout;
  }
  if (at >= size || data[at] != 0x2C || at + 10 > size) return layout;
  layout.image = at;
  const std::size_t code_size = at + 10 + table(data[at + 9]);
  if (code_size >= size) return layout;
  layout.described = data[code_size] <= 8;
  layout.left = Word(data + at + 1);
  layout.top = Word(data + at + 3);
  layout.width = Word(data + at + 5);
  layout.height = Word(data + at + 7);
  layout.end = sub_blocks(code_size + 1);
  layout.whole = layout.end != 0;
  return layout;
}

struct Bytes {
  std::vector<std::uint8_t> data;
  std::size_t at = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
  Bytes& bytes = *static_cast<Bytes*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(count), bytes.data.size() - bytes.at);
  std::copy_n(bytes.data.begin() + static_cast<std::ptrdiff_t>(bytes.at), n, out);
  bytes.at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// What the buffer and the palette hold before each load: patterns that no file gives.
Buffer PatternBuffer() {
  Buffer buffer;
  Byte* pixels = buffer.data();
  for (std::size_t i = 0; i < std::size_t{Buffer::kWidth} * Buffer::kHeight; ++i) pixels[i] = static_cast<Byte>(i * 13 + 5);
  return buffer;
}
lumarc::Palette PatternPalette() {
  lumarc::Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = platform::Rgb6{static_cast<Byte>(i % 64), static_cast<Byte>(63 - i % 64), static_cast<Byte>(i / 4)};
  return palette;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  static const std::string path = dir.path("picture.gif");
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    FUZZ_CHECK(file && std::fwrite(data, 1, size, file.get()) == size);
  }
  static const Buffer given = PatternBuffer();
  static const lumarc::Palette given_palette = PatternPalette();
  static Buffer buffer;
  buffer = given;
  lumarc::Palette palette = given_palette;
  const lumarc::GifLoad load = lumarc::LoadGif(path, buffer, palette);
  if (!load.ok) {
    FUZZ_CHECK(load.error.find("'" + path + "'") != std::string::npos);
    FUZZ_CHECK(buffer == given && palette == given_palette);
  }

  const Layout layout = FirstImage(data, size);
  const bool is_gif = size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
  const bool screen_fits = layout.screen_width <= Buffer::kWidth && layout.screen_height <= Buffer::kHeight;
  const bool image_fits = layout.width > 0 && layout.height > 0 && layout.left + layout.width <= layout.screen_width &&
                          layout.top + layout.height <= layout.screen_height;
  if (!layout.whole) FUZZ_CHECK(!load.ok);
  if (is_gif && layout.described && !(screen_fits && image_fits)) {
    // Refused from the descriptors, with the size refused.
    FUZZ_CHECK(!load.ok);
    FUZZ_CHECK(screen_fits ? load.width == layout.width && load.height == layout.height
                           : load.width == layout.screen_width && load.height == layout.screen_height);
  }
  if (!layout.whole || !screen_fits || !image_fits) return 0;

  // giflib's own decode of the file's screen and first image, and the trailer. Without the
  // extensions, which hold nothing of the picture: DGifSlurp reads one without data
  // sub-blocks (a label and its terminator) a block too far, into the next record.
  Bytes cut{std::vector<std::uint8_t>(data, data + layout.header_end)};
  cut.data.insert(cut.data.end(), data + layout.image, data + layout.end);
  cut.data.push_back(0x3B);
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&cut, ReadBytes, &error));
  const bool decoded = gif && DGifSlurp(gif.get()) == GIF_OK && gif->ImageCount == 1;
  const SavedImage* image = decoded ? &gif->SavedImages[0] : nullptr;
  const ColorMapObject* map = image ? (image->ImageDesc.ColorMap ? image->ImageDesc.ColorMap : gif->SColorMap) : nullptr;
  FUZZ_CHECK(load.ok == (map != nullptr));
  if (!load.ok) return 0;

  FUZZ_CHECK(load.width == gif->SWidth && load.height == gif->SHeight);
  const GifImageDesc& at = image->ImageDesc;
  for (int y = 0; y < Buffer::kHeight; ++y) {
    for (int x = 0; x < Buffer::kWidth; ++x) {
      const bool inside = x >= at.Left && x < at.Left + at.Width && y >= at.Top && y < at.Top + at.Height;
      const Byte want = inside ? image->RasterBits[(y - at.Top) * at.Width + (x - at.Left)]
                               : static_cast<Byte>(gif->SBackGroundColor);
      FUZZ_CHECK(buffer.at(x, y) == want);
    }
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const bool listed = i < static_cast<std::size_t>(map->ColorCount);
    const GifColorType colour = listed ? map->Colors[i] : GifColorType{0, 0, 0};
    FUZZ_CHECK(palette[i] == (platform::Rgb6{static_cast<Byte>(colour.Red >> 2), static_cast<Byte>(colour.Green >> 2),
                                            static_cast<Byte>(colour.Blue >> 2)}));
  }
  return 0;
}
