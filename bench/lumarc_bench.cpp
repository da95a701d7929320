// The direct pixel path's throughput in bytes per second, beside memset of the same bytes
// into the same video window in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "lumarc/lumarc.h"
#include "platform/runtime.h"

namespace {

constexpr std::int64_t kScreenBytes = 64000;

// A machine at native speed, current for the library's calls, in mode 13h and direct mode.
class BenchMachine {
 public:
  BenchMachine() : scope_(machine_) {
    lumarc::Start();
    lumarc::SetMode13();
  }

 private:
  platform::Machine machine_;
  platform::MachineScope scope_;
};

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

// The same 200 rows with memset, one call a row.
void BM_MemsetRows(benchmark::State& state) {
  BenchMachine machine;
  int colour = 1;
  for (auto _ : state) {
    platform::Byte* video = platform::VideoMemory();
    for (int y = 0; y < 200; ++y) std::memset(video + y * 320, colour, 320);
    benchmark::ClobberMemory();
    colour = (colour + 1) & 0xFF;
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_MemsetRows);

// FillBox over the whole screen: 320 columns of 200 rows through VLine (the direct path
// leaves row y2 undrawn, so y2 = 200 gives rows 0 to 199).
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

// The whole screen with one memset.
void BM_MemsetWholeScreen(benchmark::State& state) {
  BenchMachine machine;
  int colour = 1;
  for (auto _ : state) {
    std::memset(platform::VideoMemory(), colour, kScreenBytes);
    benchmark::ClobberMemory();
    colour = (colour + 1) & 0xFF;
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_MemsetWholeScreen);

}  // namespace
