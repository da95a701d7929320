// How the window keeps its sound in step with the machine's real-time pace: the samples of
// each retrace go into the sound device's queue, which plays them out at 48 kHz. A queue
// that ran dry (at the start, after a pause, after the machine fell behind) first gets a
// short lead of silence, so that the next retrace's samples come before it runs dry again;
// a block that would make it longer than kMaxQueuedSamples (a fast-forward, a machine
// catching up) is left out, so that the sound never lags the picture by more than that.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t kSoundLeadInSamples = 960;    // 20 ms
inline constexpr std::size_t kMaxQueuedSamples = 1920;     // 40 ms

struct SoundQueueStep {
  std::size_t lead_in = 0;  // samples of silence to queue first
  bool drop = false;        // leave the block out
  friend bool operator==(const SoundQueueStep&, const SoundQueueStep&) = default;
};

// What to do with a block of `incoming` samples while `queued` wait in the device's queue.
constexpr SoundQueueStep NextSoundBlock(std::size_t queued, std::size_t incoming) {
  if (queued == 0) return {kSoundLeadInSamples, false};
  return {0, queued + incoming > kMaxQueuedSamples};
}

}  // namespace platform
