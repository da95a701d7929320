// The direct pixel path's throughput in bytes per second, beside honest baselines for the
// same bytes in the same video window in the same run: the C library's memset, called
// through a pointer the compiler cannot see through (so it is not turned into inline
// stores), and a plain loop storing one byte every 320 bytes. docs/performance.md gives
// the ratios that the library must reach.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>

#include "bench_machine.h"
#include "lumarc/lumarc.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace {

using bench::BenchMachine;

constexpr std::int64_t kScreenBytes = 64000;

// The library's memset, as a call: a volatile pointer is read at each use.
void* (*volatile library_memset)(void*, int, std::size_t) = std::memset;

// 200 full-width rows, 320 bytes each, through HLine.
void BM_HLineFullWidth(benchmark::State& state) {
  BenchMachine machine;
  lumarc::Word colour = 1;
  for (auto _ : state) {
    for (lumarc::Word y = 0; y < 200; ++y) lumarc::HLine(0, y, 319, colour);
    benchmark::ClobberMemory();
    colour = static_cast<lumarc::Word>(colour + 1);
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_HLineFullWidth);

// Baseline: the same 200 rows through the library's memset, one call a row.
void BM_MemsetRows(benchmark::State& state) {
  BenchMachine machine;
  int colour = 1;
  for (auto _ : state) {
    platform::Byte* video = platform::VideoMemory();
    for (int y = 0; y < 200; ++y) library_memset(video + y * 320, colour, 320);
    benchmark::ClobberMemory();
    colour = (colour + 1) & 0xFF;
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_MemsetRows);

// 320 columns of 200 rows, each through VLine.
void BM_VLineColumns(benchmark::State& state) {
  BenchMachine machine;
  lumarc::Word colour = 1;
  for (auto _ : state) {
    for (lumarc::Word x = 0; x < 320; ++x) lumarc::VLine(x, 0, 200, colour);
    benchmark::ClobberMemory();
    colour = static_cast<lumarc::Word>(colour + 1);
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_VLineColumns);

// One column as plainly as it can be written: a store, a step of 320 bytes. Not inlined,
// so that the compiler cannot turn the columns into rows of wide stores.
[[gnu::noinline]] void PlainColumn(platform::Byte* p, platform::Byte value, int rows) {
  for (int k = 0; k < rows; ++k) {
    p[0] = value;
    p += 320;
  }
}

// Baseline: the same 320 columns of 200 rows through the plain loop.
void BM_ColumnLoop(benchmark::State& state) {
  BenchMachine machine;
  int colour = 1;
  for (auto _ : state) {
    platform::Byte* video = platform::VideoMemory();
    for (int x = 0; x < 320; ++x) PlainColumn(video + x, static_cast<platform::Byte>(colour), 200);
    benchmark::ClobberMemory();
    colour = (colour + 1) & 0xFF;
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_ColumnLoop);

// FillBox over the whole screen (the direct path leaves row y2 undrawn, so y2 = 200 gives
// rows 0 to 199).
void BM_FillBoxWholeScreen(benchmark::State& state) {
  BenchMachine machine;
  lumarc::Word colour = 1;
  for (auto _ : state) {
    lumarc::FillBox(0, 0, 319, 200, colour);
    benchmark::ClobberMemory();
    colour = static_cast<lumarc::Word>(colour + 1);
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_FillBoxWholeScreen);

// Baseline: the whole screen with one call of the library's memset.
void BM_MemsetWholeScreen(benchmark::State& state) {
  BenchMachine machine;
  int colour = 1;
  for (auto _ : state) {
    library_memset(platform::VideoMemory(), colour, kScreenBytes);
    benchmark::ClobberMemory();
    colour = (colour + 1) & 0xFF;
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_MemsetWholeScreen);

}  // namespace
