// What the PC's interfaces for new programs cost the host: a frame of waiting for the
// retrace (thousands of port reads at the 386's pace), a palette cycled through the
// DAC's ports and through the BIOS, a whole buffer blitted to the screen at each pace,
// drawing and sprites on a surface, and GIF files loaded or refused.
#include <gif_lib.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "bench_machine.h"
#include "lumarc/ext/extension.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace {

// Each runs at the pace of a 386.

// One frame of machine time spent polling 3DAh: about 7000 port reads.
void BM_WaitRetrace(benchmark::State& state) {
  bench::BenchMachine pc(platform::kSpeed386);
  for (auto _ : state) lumarc::WaitRetrace();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitRetrace);

// 255 entries: 766 OUTs through the ports, or one BIOS block call.
void BM_CyclePalette(benchmark::State& state) {
  bench::BenchMachine pc(platform::kSpeed386);
  const bool ports = state.range(0) == 0;
  lumarc::Palette palette = platform::kDefaultPalette;
  for (auto _ : state) {
    if (ports) {
      platform::OutPort(0x3C8, 1);
      for (std::size_t i = 1; i < 256; ++i) {
        platform::OutPort(0x3C9, palette[i].r);
        platform::OutPort(0x3C9, palette[i].g);
        platform::OutPort(0x3C9, palette[i].b);
      }
    } else {
      lumarc::SetColours(1, 255, &palette[1]);
    }
    benchmark::DoNotOptimize(pc.machine().palette());
  }
  state.SetLabel(ports ? "ports" : "bios");
}
BENCHMARK(BM_CyclePalette)->Arg(0)->Arg(1);

// The whole 64 000-byte buffer to video memory, directly, at each pace: the host's time,
// and the machine's for one copy, a block move at the bus's pace (19.2 ms at the 386's:
// between one retrace and two).
void BM_BlitBuffer(benchmark::State& state) {
  static const platform::PaceProfile* const kPaces[] = {&platform::kSpeed286, &platform::kSpeed386,
                                                        &platform::kSpeed486, &platform::kSpeedMax};
  static const char* const kNames[] = {"286", "386", "486", "max"};
  bench::BenchMachine pc(*kPaces[state.range(0)]);
  static lumarc::Buffer buffer;
  lumarc::ClearBuffer(buffer, 7);
  const std::uint64_t start_ns = pc.machine().now_ns();
  bench::AllocationCount count;
  for (auto _ : state) {
    lumarc::BlitBuffer(buffer);
    benchmark::DoNotOptimize(pc.machine().video_window()[0]);
  }
  count.report(state);
  const double machine_ms = static_cast<double>(pc.machine().now_ns() - start_ns) / 1e6;
  state.counters["machine_ms"] = benchmark::Counter(machine_ms, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_BlitBuffer)->DenseRange(0, 3);

// Drawing off the screen: what the shapes cost the host, and that their loops allocate
// nothing.
void BM_DrawOnASurface(benchmark::State& state) {
  bench::BenchMachine pc;
  lumarc::Surface surface(320, 200);
  bench::AllocationCount count;
  for (auto _ : state) {
    lumarc::DrawLine(surface, -20, 5, 340, 190, 1);
    lumarc::DrawLine(surface, 10, 199, 40, 0, 2);
    lumarc::FillCircle(surface, 160, 100, 60, 3);
    lumarc::DrawEllipse(surface, 160, 100, 150, 80, 4);
    lumarc::FillRect(surface, -10, -10, 100, 60, 5);
    lumarc::DrawString(surface, 4, 190, 15, "The quick brown fox jumps over the lazy dog");
    benchmark::DoNotOptimize(surface.data()[0]);
  }
  count.report(state);
}
BENCHMARK(BM_DrawOnASurface);

// A 32x32 sprite with a transparent colour and a flip, onto a surface and partly off it.
void BM_BlitSprite(benchmark::State& state) {
  bench::BenchMachine pc;
  lumarc::Surface frame(320, 200);
  lumarc::Surface sprite(32, 32);
  lumarc::FillCircle(sprite, 15, 15, 15, 9);
  bench::AllocationCount count;
  int x = 0;
  for (auto _ : state) {
    lumarc::Blit(frame, x % 340 - 16, 84, sprite, {.transparent = 0, .flip_x = true});
    ++x;
    benchmark::DoNotOptimize(frame.data()[0]);
  }
  count.report(state);
}
BENCHMARK(BM_BlitSprite);

// A full-screen picture of 256 colours, one run of each colour, written by giflib.
std::string WritePicture(const std::string& path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  std::vector<GifColorType> colours(256);
  for (int c = 0; c < 256; ++c) colours[static_cast<std::size_t>(c)] = GifColorType{static_cast<GifByteType>(c), 0, static_cast<GifByteType>(255 - c)};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, 320, 200, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, 320, 200, false, nullptr);
  std::vector<GifPixelType> line(320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((y * 320 + x) * 256 / 64000);
    EGifPutLine(gif, line.data(), 320);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return path;
}

// GIF image data, for a code size of 8, of `pixels` pixels of colour 0, as compressed as
// LZW gets: after each clear, strings of 1, 2, 3, ... pixels, each code the newest.
std::vector<unsigned char> OneColourData(std::uint64_t pixels) {
  std::vector<unsigned char> packed;
  std::uint64_t bits = 0;
  int bit_count = 0;
  auto put = [&](std::uint64_t code, int width) {
    bits |= code << bit_count;
    for (bit_count += width; bit_count >= 8; bit_count -= 8, bits >>= 8) packed.push_back(static_cast<unsigned char>(bits));
  };
  // The decoder widens its codes after the 255th, 767th and 1791st code since a clear.
  auto width = [](std::uint64_t n) { return n <= 255 ? 9 : n <= 767 ? 10 : n <= 1791 ? 11 : 12; };
  constexpr std::uint64_t kClear = 256, kEnd = 257, kCodesPerClear = 3800;  // below the 4096 codes
  put(kClear, 9);
  std::uint64_t codes = 0;  // since the clear
  while (pixels > 0) {
    if (codes == kCodesPerClear) {
      put(kClear, width(codes + 1));
      codes = 0;
    }
    const std::uint64_t length = std::min(++codes, pixels);
    put(length == 1 ? 0 : 256 + length, width(codes));
    pixels -= length;
  }
  put(kEnd, width(codes + 1));
  if (bit_count > 0) packed.push_back(static_cast<unsigned char>(bits));
  std::vector<unsigned char> blocks;
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t size = std::min<std::size_t>(255, packed.size() - at);
    blocks.push_back(static_cast<unsigned char>(size));
    blocks.insert(blocks.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                  packed.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  blocks.push_back(0);
  return blocks;
}

// A 320x200 screen holding one image of 65535x32767 pixels of one colour: 1.5 MB of
// image data that decodes to 2 GB.
std::string WriteHugeClaim(const std::string& path) {
  std::vector<unsigned char> bytes = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                      0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 8};
  const std::vector<unsigned char> data = OneColourData(std::uint64_t{65535} * 32767);
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(0x3B);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

// Loading a picture, and refusing a file whose image is beyond the screen: the refusal
// comes from the image's descriptor, before its data is read.
void BM_LoadGif(benchmark::State& state) {
  const bool huge = state.range(0) == 1;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lumarc-bench-" + std::to_string(getpid()) + ".gif")).string();
  huge ? WriteHugeClaim(path) : WritePicture(path);
  static lumarc::Buffer buffer;
  lumarc::Palette palette{};
  for (auto _ : state) {
    lumarc::GifLoad load = lumarc::LoadGif(path, buffer, palette);
    if (load.ok == huge) {
      state.SkipWithError(load.ok ? "the huge image was loaded" : load.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(buffer.at(0, 0));
  }
  std::filesystem::remove(path);
  state.SetLabel(huge ? "a 65535x32767 image refused" : "320x200 loaded");
}
BENCHMARK(BM_LoadGif)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
