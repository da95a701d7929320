// What one scan-out costs at a retrace: the text screen built from its 2000 cells, and
// mode 13h's copy of the screen bytes. Both reuse the picture's storage, so a retrace
// allocates nothing once the picture has its size.
#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/video/scan_out.h"

namespace {

// A text screen full of varied cells: every code, every attribute, blinking ones too.
void FillTextScreen(platform::Machine& machine) {
  platform::Byte* memory = machine.text_memory();
  for (std::size_t cell = 0; cell < 80 * 25; ++cell) {
    memory[cell * 2] = static_cast<platform::Byte>(cell);
    memory[cell * 2 + 1] = static_cast<platform::Byte>(cell * 7);
  }
}

void BM_ScanOut(benchmark::State& state) {
  const bool text = state.range(0) == 0;
  state.SetLabel(text ? "text 720x400" : "mode 13h 320x200");
  platform::Machine machine;
  platform::MachineScope scope(machine);
  if (text) {
    FillTextScreen(machine);
  } else {
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::Intr(0x10, regs);
  }
  platform::ScreenPicture picture;
  platform::ScanOut(machine, 0, picture);
  const bench::AllocationCount allocations;
  std::uint64_t frame = 0;
  for (auto _ : state) {
    platform::ScanOut(machine, ++frame, picture);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  allocations.report(state);
}
BENCHMARK(BM_ScanOut)->Arg(0)->Arg(1);

}  // namespace
