// What the pace accounting costs the host: the direct pixel path with and without its
// charges, at native speed and at the 386's pace (where retraces fall every 14 ms of
// machine time), the GIF recorder's work at a retrace, whole headless runs of the two
// programs, the minute of machine time that ends a game's loop whose script is used up,
// and a script that holds thousands of keys at once. Each benchmark counts the allocations
// made while it runs; the pixel loops must make none.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "bench_machine.h"
#include "allocation_count.h"
#include "demo/frame.h"
#include "lumarc/ext/extension.h"
#include "lumarc/lumarc.h"
#include "palview/viewer.h"
#include "platform/capture/gif_recorder.h"
#include "platform/run/session.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace {

using bench::AllocationCount;
using bench::BenchMachine;

constexpr int kBox = 51;  // a shaded box of the show: 51 x 51 pixels

const platform::PaceProfile& Speed(std::int64_t arg) { return arg == 0 ? platform::kSpeedMax : platform::kSpeed386; }
const char* SpeedName(std::int64_t arg) { return arg == 0 ? "max" : "386"; }

// The box pixel by pixel with Plot, which charges each byte: the worst case of the accounting.
void BM_PlotBox(benchmark::State& state) {
  BenchMachine pc(Speed(state.range(0)));
  state.SetLabel(SpeedName(state.range(0)));
  lumarc::Word colour = 1;
  AllocationCount count;
  for (auto _ : state) {
    for (lumarc::Word x = 50; x < 50 + kBox; ++x)
      for (lumarc::Word y = 50; y < 50 + kBox; ++y) lumarc::Plot(x, y, colour);
    benchmark::ClobberMemory();
    colour = static_cast<lumarc::Word>(colour + 1);
  }
  count.report(state);
  state.SetItemsProcessed(state.iterations() * kBox * kBox);
}
BENCHMARK(BM_PlotBox)->Arg(0)->Arg(1);

// The same pixels as Plot writes them, without the charge: what the charge itself costs.
void BM_PlotBoxUncharged(benchmark::State& state) {
  BenchMachine pc(platform::kSpeedMax);
  lumarc::Word colour = 1;
  AllocationCount count;
  for (auto _ : state) {
    for (lumarc::Word x = 50; x < 50 + kBox; ++x)
      for (lumarc::Word y = 50; y < 50 + kBox; ++y)
        platform::VideoMemory()[lumarc::PixelOffset(x, y)] = platform::LowByte(colour);
    benchmark::ClobberMemory();
    colour = static_cast<lumarc::Word>(colour + 1);
  }
  count.report(state);
  state.SetItemsProcessed(state.iterations() * kBox * kBox);
}
BENCHMARK(BM_PlotBoxUncharged);

// The box column by column, one charge per column, as the line operations draw.
void BM_ColumnBox(benchmark::State& state) {
  BenchMachine pc(Speed(state.range(0)));
  state.SetLabel(SpeedName(state.range(0)));
  platform::Byte colour = 1;
  AllocationCount count;
  for (auto _ : state) {
    platform::Byte* video = platform::VideoMemory();
    for (int x = 50; x < 50 + kBox; ++x) {
      for (int y = 50; y < 50 + kBox; ++y) video[y * 320 + x] = colour;
      platform::ChargeVideoWrites(kBox);
    }
    benchmark::ClobberMemory();
    ++colour;
  }
  count.report(state);
  state.SetItemsProcessed(state.iterations() * kBox * kBox);
}
BENCHMARK(BM_ColumnBox)->Arg(0)->Arg(1);

// The same bytes with no charge at all: the floor that the two above are held to.
void BM_UnchargedBox(benchmark::State& state) {
  BenchMachine pc(platform::kSpeedMax);
  platform::Byte colour = 1;
  AllocationCount count;
  for (auto _ : state) {
    platform::Byte* video = platform::VideoMemory();
    for (int x = 50; x < 50 + kBox; ++x)
      for (int y = 50; y < 50 + kBox; ++y) video[y * 320 + x] = colour;
    benchmark::ClobberMemory();
    ++colour;
  }
  count.report(state);
  state.SetItemsProcessed(state.iterations() * kBox * kBox);
}
BENCHMARK(BM_UnchargedBox);

// A retrace's work for the recorder: comparing a frame that did not change, and encoding
// one whose box did.
void BM_RecorderRetrace(benchmark::State& state) {
  bool changes = state.range(0) != 0;
  state.SetLabel(changes ? "a 51x51 box changed" : "unchanged");
  std::string path = "/tmp/lumarc-pace-bench-" + std::to_string(getpid()) + ".gif";
  std::vector<platform::Byte> screen(320 * 200, 0);
  platform::GifRecorder recorder(path, 0);
  std::uint64_t retrace = 1;
  recorder.add_frame(platform::RetraceTimeNs(retrace), screen.data(), platform::kDefaultPalette);
  for (auto _ : state) {
    if (changes)
      for (int y = 50; y < 50 + kBox; ++y)
        for (int x = 50; x < 50 + kBox; ++x) ++screen[static_cast<std::size_t>(y * 320 + x)];
    recorder.add_frame(platform::RetraceTimeNs(++retrace), screen.data(), platform::kDefaultPalette);
  }
  // Unfinished: the recorder removes its partial file.
}
BENCHMARK(BM_RecorderRetrace)->Arg(0)->Arg(1);

// A program's whole headless run with --keys auto, inside the process: the show's own cost,
// without the start-up of an executable. Arg 1 simulates every poll of a key wait one by
// one, as the machine did before its waits jumped to the next event.
void HeadlessRun(benchmark::State& state, void (*program)()) {
  for (auto _ : state) {
    platform::MachineConfig config;
    config.jump_key_waits = state.range(0) == 0;
    platform::SessionSettings settings;
    settings.machine = config;
    settings.keys.auto_keys = true;
    platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
    session.run(program);
    benchmark::DoNotOptimize(session.machine().now_ns());
  }
  state.SetLabel(state.range(0) == 0 ? "jumped" : "polled");
}

void Demo() { demo::Main(); }
void Palview() { palview::Main(); }
void BM_DemoHeadless(benchmark::State& state) { HeadlessRun(state, Demo); }
void BM_PalviewHeadless(benchmark::State& state) { HeadlessRun(state, Palview); }
BENCHMARK(BM_DemoHeadless)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PalviewHeadless)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A game's loop: a line drawn at each retrace, the keyboard polled without ever waiting.
void GameLoop() {
  lumarc::StartGraphicsProgram();
  for (platform::Word frame = 0;; ++frame) {
    lumarc::WaitRetrace();
    lumarc::HLine(0, static_cast<platform::Word>(frame % 200), 319, static_cast<platform::Word>(frame & 0xFF));
    while (platform::KeyWaiting()) platform::NextKey();
  }
}

// The loop headless, its one key at 0.5 s: the run goes on for the minute of machine time
// after it and then ends with status 3. Arg 1 at the 386's pace.
void BM_UsedUpScriptInAGameLoop(benchmark::State& state) {
  std::string error;
  platform::SessionSettings settings;
  settings.machine.pace = Speed(state.range(0));
  settings.keys = *platform::ParseKeyScript("Right@0.5s", error);
  for (auto _ : state) {
    platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
    if (session.run(GameLoop).exit_status != platform::kExitScriptEnded) state.SkipWithError("did not end by the bound");
    benchmark::DoNotOptimize(session.machine().now_ns());
  }
  state.SetLabel(state.range(0) == 0 ? "max" : "386");
}
BENCHMARK(BM_UsedUpScriptInAGameLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A program that only reads keys: each untimed key goes to one of its waits.
void KeyReader() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  for (;;) platform::NextKey();
}

// A whole run of the key reader headless under a script that holds N keys at once, all
// pressed at one time and let go at one time, beside one held through the whole run. The
// run is the feed's work: each held key's press and end, the repeats, a few waits.
void BM_ManyKeysHeldAtOnce(benchmark::State& state) {
  const std::string keys = "x/3199s Ctrl@1s Space*" + std::to_string(state.range(0)) + "@09s/0.5s y";
  std::string error;
  platform::SessionSettings settings;
  settings.keys = *platform::ParseKeyScript(keys, error);
  for (auto _ : state) {
    platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
    if (session.run(KeyReader).exit_status != platform::kExitScriptEnded)
      state.SkipWithError("did not end with the script");
    if (session.machine().now_ns() < 3'199'000'000'000u) state.SkipWithError("ended before x's end");
    benchmark::DoNotOptimize(session.machine().now_ns());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyKeysHeldAtOnce)->Arg(1000)->Arg(31938)->Unit(benchmark::kMillisecond);

}  // namespace
