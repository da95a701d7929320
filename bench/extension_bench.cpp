// What the PC's interfaces for new programs cost the host: a frame of waiting for the
// retrace (thousands of port reads at the 386's pace), a palette cycled through the
// DAC's ports and through the BIOS, a whole buffer blitted to the screen at each pace, and
// drawing and sprites on a surface.
#include <benchmark/benchmark.h>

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

}  // namespace
