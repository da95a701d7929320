// What the sound costs: a second of the speaker made into samples (a tone, a bit-banged
// wave with a change every few samples, and silence), and a second of a pause with a
// program's handler taking the tick's 18 events against the BIOS's ticks counted when read.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/sound/speaker_sound.h"

namespace {

constexpr std::uint64_t kSecondNs = 1'000'000'000;

// Channel 2 as the BIOS leaves it, fed to the speaker with the data bit set or clear.
platform::SpeakerState Speaker(bool tone, bool data) {
  platform::Machine machine;
  platform::MachineScope scope(machine);
  platform::OutPort(0x43, 0xB6);
  platform::OutPort(0x42, 0x98);  // 2712: 440 Hz
  platform::OutPort(0x42, 0x0A);
  platform::OutPort(0x61, static_cast<platform::Byte>((tone ? 1 : 0) | (data ? 2 : 0)));
  platform::SpeakerState state = machine.speaker();
  state.since_ns = 0;
  return state;
}

void BM_SecondOfSound(benchmark::State& state) {
  const bool tone = state.range(0) == 1;
  const bool bit_bang = state.range(0) == 2;
  state.SetLabel(tone ? "tone" : bit_bang ? "bit-banged, a change each 100 us" : "silence");
  const platform::SpeakerState on = Speaker(tone, !bit_bang && tone);
  std::vector<std::int16_t> samples;
  samples.reserve(48'000);
  for (auto _ : state) {
    platform::SpeakerSound sound(on);
    if (bit_bang) {
      platform::SpeakerState change = Speaker(false, false);
      for (std::uint64_t t = 100'000; t < kSecondNs; t += 100'000) {
        change.since_ns = t;
        change.data = !change.data;
        sound.add_change(change);
      }
    }
    samples.clear();
    sound.render(kSecondNs, samples);
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetItemsProcessed(state.iterations() * 48'000);
}
BENCHMARK(BM_SecondOfSound)->Arg(0)->Arg(1)->Arg(2);

void CountTick() {}

void BM_SecondOfPauseWithTicks(benchmark::State& state) {
  const bool handler = state.range(0) != 0;
  state.SetLabel(handler ? "a program's handler" : "the BIOS's ticks, counted when read");
  platform::Machine machine;
  platform::MachineScope scope(machine);
  if (handler) platform::SetVector(0x1C, CountTick);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) platform::WaitMs(10);
    benchmark::DoNotOptimize(machine.bios_clock().ticks);
  }
}
BENCHMARK(BM_SecondOfPauseWithTicks)->Arg(0)->Arg(1);

}  // namespace
