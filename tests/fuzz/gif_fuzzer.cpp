// The GIF recorder with arbitrary sizes, frames, palettes and times: the file read back is
// a valid GIF whose frames, drawn one over the other, end in exactly the last picture in
// its last palette, whose delays add up to the recording's length in centiseconds, and
// which is the only file left in its directory.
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

constexpr int kMaxFrames = 24;
constexpr std::size_t kPixelBudget = 1u << 21;  // frame bytes that one input may record

struct Rgb {
  Byte r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::vector<Rgb> Colours(const std::vector<Byte>& pixels, const Palette& palette) {
  std::vector<Rgb> colours;
  colours.reserve(pixels.size());
  for (Byte index : pixels) {
    const platform::Rgb6& entry = palette[index];
    colours.push_back(Rgb{platform::Dac6To8(entry.r), platform::Dac6To8(entry.g), platform::Dac6To8(entry.b)});
  }
  return colours;
}

// The file's frames drawn in turn over one another; checks each frame's shape and delay.
std::vector<Rgb> Play(const std::string& path, int width, int height, int frames, std::uint64_t& total_delay) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  FUZZ_CHECK(gif != nullptr);
  FUZZ_CHECK(DGifSlurp(gif) == GIF_OK);
  FUZZ_CHECK(gif->SWidth == width && gif->SHeight == height);
  FUZZ_CHECK(gif->ImageCount == frames);
  std::vector<Rgb> canvas(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Rgb{0, 0, 0});
  total_delay = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    FUZZ_CHECK(desc.Left >= 0 && desc.Top >= 0 && desc.Width > 0 && desc.Height > 0);
    FUZZ_CHECK(desc.Left + desc.Width <= width && desc.Top + desc.Height <= height);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    FUZZ_CHECK(map != nullptr && map->ColorCount == 256);
    GraphicsControlBlock control{};
    FUZZ_CHECK(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK);
    FUZZ_CHECK(control.DisposalMode == DISPOSE_DO_NOT && control.TransparentColor == NO_TRANSPARENT_COLOR);
    FUZZ_CHECK(control.DelayTime >= 0 && control.DelayTime <= 65535);
    total_delay += static_cast<std::uint64_t>(control.DelayTime);
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const GifColorType colour = map->Colors[image.RasterBits[y * desc.Width + x]];
        canvas[static_cast<std::size_t>((desc.Top + y) * width + desc.Left + x)] =
            Rgb{colour.Red, colour.Green, colour.Blue};
      }
    }
  }
  DGifCloseFile(gif, &error);
  return canvas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  FuzzedDataProvider input(data, size);
  const int width = input.ConsumeIntegralInRange<int>(1, 720);
  const int height = input.ConsumeIntegralInRange<int>(1, 400);
  const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const int frames = std::min<int>(kMaxFrames, static_cast<int>(kPixelBudget / area));
  // Times up to about 13 days, gaps up to about 18 minutes: long stills are split.
  const std::uint64_t start_ns = input.ConsumeIntegralInRange<std::uint64_t>(0, 1ull << 50);

  std::vector<Byte> pixels(area, input.ConsumeIntegral<Byte>());
  Palette palette = platform::kDefaultPalette;
  const std::string path = dir.path("movie.gif");
  std::uint64_t time = start_ns;
  {
    platform::GifRecorder recorder(path, start_ns, width, height);
    for (int n = 0; n < frames && input.remaining_bytes() > 0; ++n) {
      time += input.ConsumeIntegralInRange<std::uint64_t>(0, 1ull << 40);
      switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {  // a filled rectangle
          const int x = input.ConsumeIntegralInRange<int>(0, width - 1);
          const int y = input.ConsumeIntegralInRange<int>(0, height - 1);
          const int w = input.ConsumeIntegralInRange<int>(1, width - x);
          const int h = input.ConsumeIntegralInRange<int>(1, height - y);
          const Byte colour = input.ConsumeIntegral<Byte>();
          for (int row = y; row < y + h; ++row)
            std::fill_n(pixels.begin() + row * width + x, w, colour);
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
    FUZZ_CHECK(Play(path, width, height, recorder.frames_written(), total_delay) == Colours(pixels, palette));
    FUZZ_CHECK(total_delay == recorder.total_delay_cs());
    FUZZ_CHECK(total_delay == platform::GifCentiseconds(time) - platform::GifCentiseconds(start_ns));
  }
  dir.clear();
  return 0;
}
