// The GIF image data compressor gives exactly giflib's own compressed data, so its files
// read back everywhere giflib's do: compared byte for byte on images that exercise code
// growth, full dictionaries and rows apart in memory.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/capture/gif_lzw.h"

namespace {

using platform::Byte;

// giflib's output callback: UserData is the vector given to EGifOpen, and a return value below
// count would be taken as a failed write.
int Collect(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<Byte>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// Rows start stride bytes apart, of which only the first width belong to the image.
struct Image {
  std::string name;
  int width;
  int height;
  std::size_t stride;
  std::vector<Byte> pixels;
};

// One image in a GIF, its data compressed by giflib or given compressed.
std::vector<Byte> Gif(const Image& image, const std::vector<Byte>* compressed) {
  std::vector<Byte> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, Collect, &error);
  EXPECT_NE(gif, nullptr);
  std::vector<GifColorType> colours(256);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  // Both ways of filling the image share this header and colour table, so two files can differ
  // only in their compressed data.
  EXPECT_EQ(EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr), GIF_OK);
  if (!compressed) {
    std::vector<Byte> row(static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
      const Byte* source = image.pixels.data() + static_cast<std::size_t>(y) * image.stride;
      // Copies the row because EGifPutLine takes a pointer to non-const pixels; the bytes between
      // width and stride stay out.
      row.assign(source, source + image.width);
      EXPECT_EQ(EGifPutLine(gif, row.data(), image.width), GIF_OK);
    }
  } else {
    // The data is a chain of blocks, each a length byte and that many bytes, so a block of 255
    // moves the position on by 256.
    for (std::size_t at = 0; at < compressed->size(); at += std::size_t{(*compressed)[at]} + 1)
      EXPECT_EQ(at == 0 ? EGifPutCode(gif, 8, compressed->data()) : EGifPutCodeNext(gif, compressed->data() + at),
                GIF_OK);
    // A null block writes the empty block that ends the image data.
    EXPECT_EQ(EGifPutCodeNext(gif, nullptr), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return file;
}

TEST(GifLzw, CompressesExactlyAsGiflib) {
  // The fixed seed gives the same images on every run. They draw from this one generator in list
  // order, so a new image that draws numbers changes the random ones after it.
  std::mt19937 random(7);
  auto image = [&](std::string name, int width, int height, std::size_t stride, auto pixel) {
    // The whole stride is filled, not just the width, so an encoder that reads past a row's end
    // meets real pixel values and its output differs.
    Image made{std::move(name), width, height, stride, std::vector<Byte>(stride * static_cast<std::size_t>(height))};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < static_cast<int>(stride); ++x)
        made.pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = static_cast<Byte>(pixel(x, y));
    return made;
  };
  // Runs of one colour, their lengths from `length(n)` for the n-th run; runs that follow
  // each other have different colours, of three, so strings of each colour grow apart.
  auto runs = [&](std::string name, int width, int height, std::size_t stride, auto length) {
    // The inner function holds these by reference, which is sound because image() calls it for
    // every pixel before this one returns.
    int run = 0;
    int left = 0;
    int colour = 0;
    return image(std::move(name), width, height, stride, [&, length](int, int) mutable {
      if (left == 0) {
        // A length must be at least 1: after a 0, left would go to -1 and never come back to 0,
        // and the run would not end.
        left = length(run++);
        // Steps on by 1 or 2 of 3, so the colour never repeats: after 1 comes 2 or 0.
        colour = (colour + 1 + static_cast<int>(random() % 2)) % 3;
      }
      --left;
      return colour * 70;
    });
  };
  const Image images[] = {
      image("one pixel", 1, 1, 1, [](int, int) { return 9; }),
      image("one colour, many full dictionaries", 640, 400, 640, [](int, int) { return 3; }),
      image("noise of 256 colours", 640, 400, 640, [&](int, int) { return random() & 0xFF; }),
      image("noise of 4 colours", 333, 97, 333, [&](int, int) { return random() & 3; }),
      image("doubled pattern", 640, 400, 640, [](int x, int y) { return (x / 2 * 7 + y / 2 * 13) & 0xFF; }),
      image("a column of a wider screen", 3, 300, 640, [](int x, int y) { return x * 100 + y; }),
      image("a part of a wider screen", 255, 17, 320, [&](int, int) { return random() % 40; }),
      runs("runs of every length up to a full dictionary", 640, 400, 640, [](int run) { return run + 1; }),
      runs("long runs with dictionaries full inside them", 640, 400, 640,
           [&](int) { return 2000 + static_cast<int>(random() % 9000); }),
      runs("short runs of three colours", 333, 200, 333, [&](int) { return 1 + static_cast<int>(random() % 9); }),
      runs("runs that go on into the next row apart in memory", 100, 120, 160,
           [&](int) { return 1 + static_cast<int>(random() % 400); }),
  };
  // One encoder serves all the images, so a dictionary left over from one would show up in the
  // next one's data.
  platform::GifLzwEncoder encoder;
  for (const Image& each : images) {
    std::vector<Byte> compressed;
    encoder.encode(each.pixels.data(), each.width, each.height, each.stride, compressed);
    EXPECT_TRUE(Gif(each, &compressed) == Gif(each, nullptr)) << each.name;
  }
}

}  // namespace
