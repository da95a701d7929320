// What the PC's interfaces for new programs cost the host: a frame of waiting for the
// retrace (thousands of port reads at the 386's pace), a palette cycled through the
// DAC's ports and through the BIOS, and a whole buffer blitted to the screen.
#include <benchmark/benchmark.h>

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

// The whole 64 000-byte buffer to video memory, directly.
void BM_BlitBuffer(benchmark::State& state) {
  bench::BenchMachine pc(platform::kSpeed386);
  static lumarc::Buffer buffer;
  lumarc::ClearBuffer(buffer, 7);
  for (auto _ : state) {
    lumarc::BlitBuffer(buffer);
    benchmark::DoNotOptimize(pc.machine().video_window()[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_BlitBuffer);

}  // namespace
