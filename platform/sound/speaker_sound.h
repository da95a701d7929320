// The speaker's sound: its level (high while port 61h's data bit and channel 2's output
// both are) over machine time, made into 16-bit mono samples at 48 kHz. Each sample is the
// exact share of its 1/48000 s that the level was high, so the sampling itself adds no
// aliasing; a DC blocker then centres the one-sided level on 0, so that a tone crosses 0
// at its edges and a speaker at rest, pushed out or not, is silence: 0.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/pc/speaker.h"

namespace platform {

inline constexpr std::uint64_t kSampleRateHz = 48'000;

// How many samples have ended by machine time `ns`: sample k is the level over machine
// time [k, k + 1) / 48000 s.
constexpr std::uint64_t SamplesBy(std::uint64_t ns) {
  return ns / 1'000'000'000u * kSampleRateHz + ns % 1'000'000'000u * kSampleRateHz / 1'000'000'000u;
}

class SpeakerSound {
 public:
  // A level held for a whole sample gives this step before the filter: about a third of
  // the 16-bit range, a modest volume.
  static constexpr std::int64_t kLevel = 10'000;

  // The speaker as it is at the start of sample `first`.
  explicit SpeakerSound(const SpeakerState& start = {}, std::uint64_t first = 0);

  // A change of what drives the speaker, later than those before it.
  void add_change(const SpeakerState& change);
  // Appends the samples that have ended by machine time `until_ns` to `out`.
  void render(std::uint64_t until_ns, std::vector<std::int16_t>& out);
  // The number of the next sample to render.
  std::uint64_t next_sample() const { return next_; }

 private:
  std::int16_t filter(std::uint64_t high_parts);

  SpeakerState state_;                // what drives the speaker where rendering stands
  std::deque<SpeakerState> changes_;  // later changes, in time order
  std::uint64_t next_ = 0;
  std::int64_t last_input_ = 0;  // the filter's input and output before, in 1/65536ths
  std::int64_t output_ = 0;
};

}  // namespace platform
