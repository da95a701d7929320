// The GIF recorder with arbitrary sizes (up to 160x100), frames, palettes and times: the
// file read back is a valid GIF whose frames, drawn one over the other (their transparent
// pixels leaving the one before), end in exactly the last picture in its last palette, whose delays add up to the recording's length in
// centiseconds, and which is the only file left in its directory.
#include <fuzzer/FuzzedDataProvider.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture_dir.h"
#include "fuzz_check.h"
#include "platform/capture/dac.h"
#include "platform/capture/gif_recorder.h"

namespace {

using platform::Byte;
using platform::Palette;

// Sizes up to a quarter of the recording's each way: the recorder has no path that
// needs more, and every pixel costs each run its time.
constexpr int kMaxWidth = 160;
constexpr int kMaxHeight = 100;
constexpr int kMaxFrames = 24;
constexpr std::size_t kPixelBudget = 1u << 16;  // frame bytes that one input may record: 4 of the largest

// Whether `canvas`, three bytes a pixel (red, green, blue), shows `pixels` in `palette`.
FUZZ_NO_COVERAGE bool Shows(const std::vector<Byte>& canvas, const std::vector<Byte>& pixels, const Palette& palette) {
  Byte levels[256][3];
  for (std::size_t i = 0; i < palette.size(); ++i) {
    levels[i][0] = platform::Dac6To8(palette[i].r);
    levels[i][1] = platform::Dac6To8(palette[i].g);
    levels[i][2] = platform::Dac6To8(palette[i].b);
  }
  if (canvas.size() != 3 * pixels.size()) return false;
  const Byte* shown = canvas.data();
  const Byte* index = pixels.data();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const Byte* level = levels[index[i]];
    if (shown[3 * i] != level[0] || shown[3 * i + 1] != level[1] || shown[3 * i + 2] != level[2]) return false;
  }
  return true;
}

// The file's frames drawn in turn over one another, three bytes a pixel; checks each
// frame's shape and delay.
FUZZ_NO_COVERAGE std::vector<Byte> Play(const std::string& path, int width, int height, int frames, std::uint64_t& total_delay) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  FUZZ_CHECK(gif != nullptr);
  FUZZ_CHECK(DGifSlurp(gif) == GIF_OK);
  FUZZ_CHECK(gif->SWidth == width && gif->SHeight == height);
  FUZZ_CHECK(gif->ImageCount == frames);
  std::vector<Byte> canvas(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  total_delay = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    FUZZ_CHECK(desc.Left >= 0 && desc.Top >= 0 && desc.Width > 0 && desc.Height > 0);
    FUZZ_CHECK(desc.Left + desc.Width <= width && desc.Top + desc.Height <= height);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    FUZZ_CHECK(map != nullptr && map->ColorCount >= 2 && map->ColorCount <= 256);
    GraphicsControlBlock control{};
    FUZZ_CHECK(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK);
    FUZZ_CHECK(control.DisposalMode == DISPOSE_DO_NOT);
    const int transparent = control.TransparentColor;  // NO_TRANSPARENT_COLOR (-1) or an index
    FUZZ_CHECK(control.DelayTime >= 0 && control.DelayTime <= 65535);
    total_delay += static_cast<std::uint64_t>(control.DelayTime);
    const GifColorType* colours = map->Colors;
    const GifByteType* raster = image.RasterBits;
    for (int y = 0; y < desc.Height; ++y) {
      Byte* row = canvas.data() + 3 * static_cast<std::size_t>((desc.Top + y) * width + desc.Left);
      for (int x = 0; x < desc.Width; ++x) {
        const int index = raster[y * desc.Width + x];
        if (index == transparent) continue;  // the frame before shows through
        FUZZ_CHECK(index < map->ColorCount);
        const GifColorType colour = colours[index];
        row[3 * x] = colour.Red;
        row[3 * x + 1] = colour.Green;
        row[3 * x + 2] = colour.Blue;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return canvas;
}

// Fills `rect` of the picture, `width` pixels a row, with `colours` over and over.
FUZZ_NO_COVERAGE void FillRect(Byte* pixels, int width, const platform::PixelRect& rect, const std::vector<Byte>& colours) {
  const Byte* colour = colours.data();
  std::size_t next = 0;
  for (int row = rect.y; row < rect.y + rect.height; ++row) {
    Byte* line = pixels + static_cast<std::size_t>(row * width);
    for (int column = rect.x; column < rect.x + rect.width; ++column) {
      line[column] = colour[next];
      next = next + 1 == colours.size() ? 0 : next + 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  FuzzedDataProvider input(data, size);
  const int width = input.ConsumeIntegralInRange<int>(1, kMaxWidth);
  const int height = input.ConsumeIntegralInRange<int>(1, kMaxHeight);
  const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const int frames = std::min<int>(kMaxFrames, static_cast<int>(kPixelBudget / area));
  // Times up to about 13 days, gaps up to about 18 minutes: long stills are split.
  const std::uint64_t start_ns = input.ConsumeIntegralInRange<std::uint64_t>(0, 1ull << 50);

  std::vector<Byte> pixels(area, input.ConsumeIntegral<Byte>());
  Palette palette = platform::kDefaultPalette;
  const std::string path = dir.path("movie.gif");
  std::uint64_t time = start_ns;
  {
    platform::GifRecorder recorder(path, start_ns, width, height,
                                   platform::GifRecorderSettings{1, platform::GifFrameStyle::Smallest});
    for (int n = 0; n < frames && input.remaining_bytes() > 0; ++n) {
      time += input.ConsumeIntegralInRange<std::uint64_t>(0, 1ull << 40);
      switch (const int op = input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:    // a filled rectangle
        case 3: {  // a rectangle of the input's bytes, repeated: a thousand or more fill the LZW table
          const int x = input.ConsumeIntegralInRange<int>(0, width - 1);
          const int y = input.ConsumeIntegralInRange<int>(0, height - 1);
          const int w = input.ConsumeIntegralInRange<int>(1, width - x);
          const int h = input.ConsumeIntegralInRange<int>(1, height - y);
          std::vector<Byte> colours = op == 0 ? std::vector<Byte>{input.ConsumeIntegral<Byte>()}
                                              : input.ConsumeBytes<Byte>(input.ConsumeIntegralInRange<std::size_t>(1, 4096));
          if (colours.empty()) colours.push_back(0);
          FillRect(pixels.data(), width, platform::PixelRect{x, y, w, h}, colours);
          break;
        }
        case 1: {  // a DAC entry changed
          platform::Rgb6& entry = palette[input.ConsumeIntegral<Byte>()];
          entry = platform::Rgb6{static_cast<Byte>(input.ConsumeIntegral<Byte>() & 0x3Fu),
                                 static_cast<Byte>(input.ConsumeIntegral<Byte>() & 0x3Fu),
                                 static_cast<Byte>(input.ConsumeIntegral<Byte>() & 0x3Fu)};
          break;
        }
        default:  // the same picture again
          break;
      }
      recorder.add_frame(time, pixels.data(), palette);
    }
    time += input.ConsumeIntegralInRange<std::uint64_t>(0, 1ull << 40);
    recorder.finish(time, pixels.data(), palette);
    FUZZ_CHECK(!recorder.recording());

    const std::vector<std::string> files = dir.files();
    FUZZ_CHECK(files.size() == 1 && files[0] == "movie.gif");
    std::uint64_t total_delay = 0;
    FUZZ_CHECK(Shows(Play(path, width, height, recorder.frames_written(), total_delay), pixels, palette));
    FUZZ_CHECK(total_delay == recorder.total_delay_cs());
    FUZZ_CHECK(total_delay == platform::GifCentiseconds(time) - platform::GifCentiseconds(start_ns));
  }
  return 0;  // the next input's recording replaces this one
}
