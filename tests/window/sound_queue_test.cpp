/*
 * Checks the lead-in and the flag that a new block of samples gets, from the samples queued and
 * those incoming.
 */
#include "platform/front/window/sound_queue.h"

#include <gtest/gtest.h>

namespace {

using platform::NextSoundBlock;
using platform::SoundQueueStep;

// A retrace brings 685 samples (14.27 ms at 48 kHz).
TEST(NextSoundBlock, LeadsAnEmptyQueueInAndKeepsItShort) {
  const struct {
    const char* what;
    std::size_t queued;
    std::size_t incoming;
    // The limit is on the sum: 1235 + 685 = 1920 samples, 40 ms at 48 kHz, passes; 1236 + 685 =
    // 1921 sets the flag.
    SoundQueueStep step;
  } cases[] = {
      {"the first block, or after a pause", 0, 685, {960, false}},
      {"in step: a retrace's worth still queued", 700, 685, {0, false}},
      {"a little ahead", 1235, 685, {0, false}},
      {"ahead by more than 40 ms: fast-forward", 1236, 685, {0, true}},
      {"a long block into an empty queue still plays", 0, 3000, {960, false}},
      {"nothing to add", 50, 0, {0, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(NextSoundBlock(c.queued, c.incoming), c.step) << c.what;
}

}  // namespace
