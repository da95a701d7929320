// Pictures from files and into them: a PNG saved and loaded back exactly, indexed PNGs of
// every depth and interlaced, PCX files as paint programs wrote them, a Buffer that keeps
// its size, and every kind of file that must be refused (missing, not a picture, another
// colour type, too large, damaged, truncated), each with its reason and nothing changed.
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumarc/ext/buffer.h"
#include "lumarc/ext/image.h"
#include "platform/capture/dac.h"
#include "platform/pc/video_data.h"
#include "png_file.h"

namespace {

using lumarc::Surface;
using platform::Byte;
using platform::Palette;
using platform::Rgb6;

// A palette whose every entry differs from the default one's.
Palette Colours() {
  Palette palette;
  // Each component stays within the DAC's six bits, 0 to 63, so a save and a load can give back
  // the same values. Entry 63, for one, is (63, 60, 0).
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = Rgb6{static_cast<Byte>(i % 64), static_cast<Byte>((i * 7 + 3) % 64), static_cast<Byte>(63 - i % 64)};
  return palette;
}

// The cast wraps the sum at 256, so a wide picture uses the whole range of colour indexes: in a
// 100x50 picture the pixel at (99, 49) is 297 + 833 = 1130, stored as 106. The same size gives the
// same pixels, which lets ExpectRefused build the pattern again to compare with.
Surface Pattern(int width, int height) {
  Surface surface(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface.at(x, y) = static_cast<Byte>(x * 3 + y * 17);
  return surface;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<Byte> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a loader opens it. An existing file is replaced, as the test of refused PNGs does with
// huge.png.
void WriteBytes(const std::string& path, const std::vector<Byte>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// GoogleTest makes a new fixture for each test, so a test starts with an empty folder of its own
// and the destructor removes whatever it wrote.
class ImageFiles : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folders.
  ImageFiles() : dir_(std::filesystem::path(::testing::TempDir()) / ("images_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~ImageFiles() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A PNG written with libpng as another program would: `pixels` are the samples of one
  // channel a pixel, repeated for each channel; a palette of `colours` entries for type 3.
  std::string WritePng(const std::string& name, int width, int height, int colour_type, int depth, bool interlaced,
                       const std::vector<Byte>& pixels, int colours = 256) {
    const std::string path = Path(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // With no error functions given, libpng prints its message and jumps back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The first return is 0 and the file is written. An error inside libpng comes back here with
    // another value, and the else branch reports it. Both ways meet at the clean-up after the
    // branch.
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, file);
      png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colour_type,
                   interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      // Entry i is (i, 255 - i, i * 5), the last wrapping at 256. Entry 1 is therefore (1, 254,
      // 5), the colour the depth test looks for.
      std::vector<png_color> table;
      for (int i = 0; i < colours; ++i)
        table.push_back(png_color{static_cast<Byte>(i), static_cast<Byte>(255 - i), static_cast<Byte>(i * 5)});
      if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, table.data(), colours);
      png_write_info(png, info);
      // The rows below hold a byte for each pixel whatever the depth; libpng packs them into 1, 2
      // or 4 bits.
      if (depth < 8) png_set_packing(png);
      const int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
      std::vector<Byte> row(static_cast<std::size_t>(width * channels));
      // The count is 7 for Adam7 and 1 otherwise. Each pass must be given the full set of rows,
      // from which libpng takes the pixels that belong to that pass.
      const int passes = png_set_interlace_handling(png);
      for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
          // Dividing by the channel count repeats a sample: in an RGB row, bytes 0, 1 and 2 come
          // from pixel 0 and bytes 3, 4 and 5 from pixel 1.
          for (int x = 0; x < width * channels; ++x)
            row[static_cast<std::size_t>(x)] = pixels[static_cast<std::size_t>(y * width + x / channels)];
          png_write_row(png, row.data());
        }
      }
      png_write_end(png, nullptr);
    } else {
      ADD_FAILURE() << "libpng could not write " << path;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
  }

  std::filesystem::path dir_;
};

// --- PNG

TEST_F(ImageFiles, APngSavedIsLoadedBackExactly) {
  // Two different odd sides, so that swapped sides or a row padded to an even length would show.
  const Surface picture = Pattern(37, 23);
  const Palette colours = Colours();
  const std::string path = Path("round.png");
  const lumarc::ImageResult saved = lumarc::SavePng(path, picture, colours);
  ASSERT_TRUE(saved.ok) << saved.error;

  // An 8-bit indexed PNG that any reader takes, with the DAC's levels made 8-bit.
  testing_support::PngImage png;
  ASSERT_TRUE(testing_support::ReadPngFile(path, png));
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bit_depth, 8);
  // Red in entry 63 is 63, the highest level of the DAC, so this checks the top of the conversion.
  EXPECT_EQ(png.palette[63].red, platform::Dac6To8(colours[63].r));

  Surface loaded;
  // The palette starts zeroed, so the colours compared below can only have come from the file.
  Palette palette{};
  const lumarc::ImageResult load = lumarc::LoadPng(path, loaded, palette);
  ASSERT_TRUE(load.ok) << load.error;
  EXPECT_EQ(load.width, 37);
  EXPECT_EQ(load.height, 23);
  EXPECT_TRUE(loaded == picture);
  EXPECT_EQ(palette, colours);
}

TEST_F(ImageFiles, IndexedPngsOfEveryDepthAndInterlacedAreRead) {
  struct Case {
    int depth;
    bool interlaced;
  };
  // The tuple of depth and interlacing sets the table's size too: 2, 4, 16 or 256 colours.
  for (const Case c : {Case{1, false}, Case{2, false}, Case{4, false}, Case{4, true}, Case{8, true}}) {
    // A width of 13 does not fill whole bytes at the lower depths: at 1 bit a row takes two bytes
    // with three bits unused. Nine rows go one past Adam7's 8x8 block.
    const int width = 13, height = 9, colours = 1 << c.depth;
    std::vector<Byte> pixels;
    // The remainder keeps each sample within the palette. Pixel 7 gives 35 + 1 = 36, which is
    // index 0 of 4 colours and index 4 of 16.
    for (int i = 0; i < width * height; ++i) pixels.push_back(static_cast<Byte>((i * 5 + i / 7) % colours));
    const std::string path = WritePng("depth.png", width, height, PNG_COLOR_TYPE_PALETTE, c.depth, c.interlaced, pixels,
                                      colours);
    Surface loaded;
    // Starting from the default palette shows that a load replaces the entries past the file's
    // table as well, instead of leaving the old ones.
    Palette palette = platform::kDefaultPalette;
    const lumarc::ImageResult load = lumarc::LoadPng(path, loaded, palette);
    ASSERT_TRUE(load.ok) << c.depth << " bits: " << load.error;
    ASSERT_EQ(loaded.width(), width);
    // The surface's rows lie one after another without padding, so its first 117 bytes are
    // compared with the samples directly.
    EXPECT_EQ(std::vector<Byte>(loaded.data(), loaded.data() + pixels.size()), pixels) << c.depth << " bits";
    // The file's (1, 254, 5) loses its two low bits and becomes (0, 63, 1).
    EXPECT_EQ(palette[1], (Rgb6{0, 254 >> 2, 5 >> 2})) << "the file's colour, 6-bit";
    if (colours < 256) {
      EXPECT_EQ(palette[static_cast<std::size_t>(colours)], (Rgb6{})) << "past the table: black";
    }
  }
}

TEST_F(ImageFiles, ABufferTakesAPictureAtItsTopLeftAndKeepsItsSize) {
  const Surface picture = Pattern(100, 50);
  const std::string path = Path("small.png");
  ASSERT_TRUE(lumarc::SavePng(path, picture, Colours()).ok);
  lumarc::Buffer buffer;
  // The fill of 9 is there to be overwritten: the zeros expected at (100, 0) and (0, 50) show that
  // a load clears the part of the buffer the picture does not cover.
  lumarc::ClearBuffer(buffer, 9);
  Palette palette{};
  ASSERT_TRUE(lumarc::LoadPng(path, buffer, palette).ok);
  EXPECT_EQ(buffer.width(), 320);
  EXPECT_EQ(buffer.at(99, 49), picture.at(99, 49));
  EXPECT_EQ(buffer.at(100, 0), 0);
  EXPECT_EQ(buffer.at(0, 50), 0);

  // One column too many for a Buffer, though well within what a Surface holds. The last check
  // finds the earlier picture still there after the refusal.
  ASSERT_TRUE(lumarc::SavePng(Path("wide.png"), Surface(321, 200), Colours()).ok);
  const lumarc::ImageResult refused = lumarc::LoadPng(Path("wide.png"), buffer, palette);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("is 321x200, larger than the 320x200 buffer"), std::string::npos) << refused.error;
  EXPECT_EQ(buffer.at(99, 49), picture.at(99, 49));
}

// A refusal: its message names the file and holds the reason, the size is as the file
// says (0 when it cannot say), and the surface and the palette are as they were.
void ExpectRefused(const std::string& path, const std::string& reason, int width, int height,
                   lumarc::ImageResult (*load)(const std::string&, Surface&, Palette&)) {
  // The surface and palette start with known contents, so that any write made before the refusal
  // shows in the comparisons at the end.
  Surface surface = Pattern(3, 2);
  Palette palette = platform::kDefaultPalette;
  const lumarc::ImageResult result = load(path, surface, palette);
  EXPECT_FALSE(result.ok) << path;
  EXPECT_NE(result.error.find("'" + path + "'"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(reason), std::string::npos) << result.error;
  EXPECT_EQ(result.width, width) << result.error;
  EXPECT_EQ(result.height, height) << result.error;
  EXPECT_TRUE(surface == Pattern(3, 2)) << result.error;
  EXPECT_EQ(palette, platform::kDefaultPalette) << result.error;
}

TEST_F(ImageFiles, PngsThatCannotBeTakenAreRefusedWithTheReason) {
  std::ofstream(Path("text.png")) << "no picture here\n";
  // Opening a FIFO to read normally waits for a writer, and none comes here, so a loader that did
  // so would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.png"));
  std::vector<Byte> samples(12 * 8, 100);
  const std::string rgb = WritePng("rgb.png", 12, 8, PNG_COLOR_TYPE_RGB, 8, false, samples);
  const std::string grey = WritePng("grey.png", 12, 8, PNG_COLOR_TYPE_GRAY, 8, false, samples);
  ASSERT_TRUE(lumarc::SavePng(Path("huge.png"), Surface(Surface::kMaxSide, 1), Colours()).ok);
  // The same header with a width past the limit: the size is refused before any pixel.
  std::vector<Byte> huge = ReadBytes(Path("huge.png"));
  // The header chunk's data starts at byte 16 with the width, high byte first, so bytes 18 and 19
  // are its low half: 0x1001 is 4097.
  huge[18] = 0x10;
  huge[19] = 0x01;  // width 4097
  // The check covers the chunk's type and its 13 bytes of data, 17 bytes from byte 12, and is
  // stored high byte first at byte 29. With the old value left in, the file would be refused as
  // damaged before its size mattered.
  const png_uint_32 crc = static_cast<png_uint_32>(crc32(crc32(0, nullptr, 0), huge.data() + 12, 17));
  for (int i = 0; i < 4; ++i) huge[29 + static_cast<std::size_t>(i)] = static_cast<Byte>(crc >> (24 - 8 * i));
  WriteBytes(Path("huge.png"), huge);
  // A picture of noise, so that its pixel data is most of the file: the cut and the
  // damage land in it, after the header.
  Surface noise(100, 100);
  std::uint32_t seed = 1;
  // The generator wraps at 32 bits and the top byte is used, as its low bits repeat after short
  // periods. From the fixed seed the first pixel is 0x41, and each run makes the same picture.
  for (int i = 0; i < 100 * 100; ++i) noise.data()[i] = static_cast<Byte>((seed = seed * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(lumarc::SavePng(Path("whole.png"), noise, Colours()).ok);
  const std::vector<Byte> whole = ReadBytes(Path("whole.png"));
  const auto late = static_cast<std::ptrdiff_t>(whole.size() * 3 / 4);
  WriteBytes(Path("cut.png"), std::vector<Byte>(whole.begin(), whole.begin() + late));
  std::vector<Byte> flipped = whole;
  flipped[static_cast<std::size_t>(late)] ^= 0x55;  // its chunk's check fails
  WriteBytes(Path("flipped.png"), flipped);

  struct Case {
    std::string path, reason;
    int width, height;
  };
  // The sizes tell how far a load got: 0x0 when the header was never read, the picture's own size
  // when the fault lies beyond it.
  const Case cases[] = {
      {Path("missing.png"), "cannot open", 0, 0},
      {Path("folder.png"), "is not a regular file", 0, 0},
      {Path("fifo.png"), "is not a regular file", 0, 0},
      {Path("text.png"), "is not a PNG file", 0, 0},
      {rgb, "is an RGB PNG: only indexed (palette) PNG files are read", 12, 8},
      {grey, "is a greyscale PNG", 12, 8},
      {Path("huge.png"), "is 4097x1, larger than a surface holds (4096 pixels each way)", 4097, 1},
      {Path("cut.png"), "is truncated", 100, 100},
      {Path("flipped.png"), "is damaged: IDAT", 100, 100},
  };
  for (const Case& c : cases) ExpectRefused(c.path, c.reason, c.width, c.height, lumarc::LoadPng);
}

TEST_F(ImageFiles, ASaveThatCannotBeMadeSaysWhyAndLeavesNoFile) {
  const lumarc::ImageResult empty = lumarc::SavePng(Path("empty.png"), Surface(), Colours());
  EXPECT_FALSE(empty.ok);
  EXPECT_NE(empty.error.find("the surface is empty"), std::string::npos) << empty.error;
  const lumarc::ImageResult nowhere = lumarc::SavePng(Path("no/such/folder/x.png"), Pattern(2, 2), Colours());
  EXPECT_FALSE(nowhere.ok);
  EXPECT_NE(nowhere.error.find("x.png"), std::string::npos) << nowhere.error;
  // This covers both saves: no empty.png is left behind, and the missing folders were not created
  // on the way.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// --- PCX

// A PCX file as a paint program writes one: the header, the rows run-length encoded row
// by row (a pixel of C0h or more always as a run), 0Ch and the palette's 8-bit levels.
struct Pcx {
  // The defaults describe a file that is accepted; a test changes a field to get one that is
  // refused. The pixels are held row by row without padding.
  int width = 0, height = 0;
  std::vector<Byte> pixels;
  Byte bits = 8, planes = 1, encoding = 1;
  int row_bytes = -1;  // the width rounded up to an even number, unless given
  bool palette = true;

  std::vector<Byte> Bytes() const {
    // Rounding up gives 52 bytes for a width of 51 and leaves 20 as it is.
    const int row = row_bytes >= 0 ? row_bytes : (width + 1) / 2 * 2;
    std::vector<Byte> out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = encoding;
    out[3] = bits;
    // Words are stored low byte first: 5000, which is 0x1388, becomes 0x88, 0x13.
    auto word = [&out](std::size_t at, int value) {
      out[at] = static_cast<Byte>(value);
      out[at + 1] = static_cast<Byte>(value >> 8);
    };
    // The header holds the last column and row, not the size. The first column and row, at bytes 4
    // and 6, stay 0.
    word(8, width - 1);
    word(10, height - 1);
    out[65] = planes;
    word(66, row);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < row;) {
        // Bytes past the width are padding, written as 0 and free to join a run of zero pixels
        // before them.
        const Byte value = x < width ? pixels[static_cast<std::size_t>(y * width + x)] : 0;
        int run = 1;
        // A run stops at the end of the row, and at 63 because its count has only six bits.
        while (x + run < row && run < 63 &&
               (x + run < width ? pixels[static_cast<std::size_t>(y * width + x + run)] : 0) == value)
          ++run;
        // A lone 0xC5 would be read as a run's count, so it is written as 0xC1, 0xC5. A lone 0x21
        // is written as itself, and four of them as 0xC4, 0x21.
        if (run > 1 || value >= 0xC0) out.push_back(static_cast<Byte>(0xC0 | run));
        out.push_back(value);
        x += run;
      }
    }
    if (palette) {
      out.push_back(0x0C);
      for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<Byte>(i));
        out.push_back(static_cast<Byte>(255 - i));
        out.push_back(static_cast<Byte>(i * 3));
      }
    }
    return out;
  }
};

Pcx PcxOf(int width, int height) {
  Pcx pcx;
  pcx.width = width;
  pcx.height = height;
  // The mixture gives the decoder short runs, single pixels and values that need a run of one. The
  // quotient wraps at 256 in larger pictures.
  for (int i = 0; i < width * height; ++i) pcx.pixels.push_back(static_cast<Byte>(i % 7 == 0 ? 0xC5 : i / 5));
  return pcx;
}

TEST_F(ImageFiles, APcxIsReadWithItsRunsItsPaddingAndItsPalette) {
  const Pcx pcx = PcxOf(51, 30);  // an odd width: each row has a byte of padding
  WriteBytes(Path("paint.pcx"), pcx.Bytes());
  Surface loaded;
  Palette palette{};
  const lumarc::ImageResult load = lumarc::LoadPcx(Path("paint.pcx"), loaded, palette);
  ASSERT_TRUE(load.ok) << load.error;
  EXPECT_EQ(load.width, 51);
  EXPECT_EQ(load.height, 30);
  ASSERT_EQ(loaded.width(), 51);
  EXPECT_EQ(std::vector<Byte>(loaded.data(), loaded.data() + pcx.pixels.size()), pcx.pixels);
  // Entry 200 is stored as (200, 55, 88), since 600 wraps at 256, and is read as (50, 13, 22).
  EXPECT_EQ(palette[200], (Rgb6{200 >> 2, 55 >> 2, (600 % 256) >> 2}));

  // A run that goes on into the next row, as some encoders write them: 2x2 of one colour.
  std::vector<Byte> across = PcxOf(2, 2).Bytes();
  // Only the header is kept, which still says 2x2 with rows of two bytes. The single run of four
  // then fills both rows, and a marker with a black palette ends the file.
  across.resize(128);
  across.insert(across.end(), {0xC4, 0x21});
  across.push_back(0x0C);
  across.resize(across.size() + 768, 0);
  WriteBytes(Path("across.pcx"), across);
  lumarc::Buffer buffer;
  ASSERT_TRUE(lumarc::LoadPcx(Path("across.pcx"), buffer, palette).ok);
  // The last of the run's four pixels, reached only if the run carries over from the first row.
  EXPECT_EQ(buffer.at(1, 1), 0x21);
  EXPECT_EQ(buffer.at(2, 0), 0) << "a Buffer takes it at its top left";
}

TEST_F(ImageFiles, PcxFilesThatCannotBeTakenAreRefusedWithTheReason) {
  auto write = [this](const std::string& name, const std::vector<Byte>& bytes) {
    WriteBytes(Path(name), bytes);
    return Path(name);
  };
  Pcx sixteen = PcxOf(20, 10);
  sixteen.bits = 1;
  sixteen.planes = 4;
  Pcx truecolour = PcxOf(20, 10);
  truecolour.planes = 3;
  Pcx raw = PcxOf(20, 10);
  raw.encoding = 0;
  Pcx short_rows = PcxOf(20, 10);
  short_rows.row_bytes = 10;
  Pcx no_palette = PcxOf(20, 10);
  no_palette.palette = false;
  std::vector<Byte> backwards = PcxOf(20, 10).Bytes();
  // The last column was 19; both ends are changed so that it falls before the first.
  backwards[8] = 0;
  backwards[4] = 5;  // x runs from 5 to 0
  std::vector<Byte> wide = PcxOf(1, 1).Bytes();
  wide[8] = 0x88;
  wide[9] = 0x13;  // x to 5000: 5001 wide
  std::vector<Byte> no_run = PcxOf(20, 10).Bytes();
  // The first data byte was 0xC1, a run of one; a count of 0 would give no pixel.
  no_run[128] = 0xC0;
  const std::vector<Byte> whole = PcxOf(20, 10).Bytes();

  struct Case {
    std::string path, reason;
    int width, height;
  };
  // Two cuts of the same file fall on either side of the header's end at byte 128: 60 bytes leave
  // the size unknown, while 160 leave a whole header and 32 bytes of pixel data, so 20x10 is still
  // reported.
  const Case cases[] = {
      {Path("missing.pcx"), "cannot open", 0, 0},
      {write("text.pcx", {'P', 'C', 'X', '!', '\n'}), "is not a PCX file", 0, 0},
      {write("header.pcx", std::vector<Byte>(whole.begin(), whole.begin() + 60)), "is truncated", 0, 0},
      {write("sixteen.pcx", sixteen.Bytes()), "has 4 planes of 1 bit: only 256-colour PCX files", 0, 0},
      {write("truecolour.pcx", truecolour.Bytes()), "has 3 planes of 8 bits", 0, 0},
      {write("raw.pcx", raw.Bytes()), "is not run-length encoded", 0, 0},
      {write("backwards.pcx", backwards), "is damaged: its picture ends before it begins", 0, 0},
      {write("wide.pcx", wide), "is 5001x1, larger than a surface holds", 5001, 1},
      {write("short.pcx", short_rows.Bytes()), "is damaged: its rows of 10 bytes are shorter than its width of 20", 20, 10},
      {write("bare.pcx", no_palette.Bytes()), "no palette", 20, 10},
      {write("norun.pcx", no_run), "is damaged: a run of no pixels", 20, 10},
      {write("cut.pcx", std::vector<Byte>(whole.begin(), whole.begin() + 160)), "is truncated", 20, 10},
      {write("unmarked.pcx", [&whole] {
         std::vector<Byte> bytes = whole;
         // The marker stands before the 768 bytes of the palette, 769 from the end. Only its value
         // changes, so the file keeps its length and its pixels.
         bytes[bytes.size() - 769] = 0x0D;
         return bytes;
       }()),
       "has no 256-colour palette at its end", 20, 10},
  };
  for (const Case& c : cases) ExpectRefused(c.path, c.reason, c.width, c.height, lumarc::LoadPcx);
}

}  // namespace
