// What drives the PC's speaker: the data bit of port 61h (bit 1) and the output of the
// timer's channel 2, whose gate is port 61h's bit 0. The speaker is pushed out while both
// are high, so a tone comes from channel 2 with both bits set and a program can also move
// it itself by toggling bit 1.
#pragma once

#include <cstdint>

#include "platform/pc/timer.h"

namespace platform {

struct SpeakerState {
  std::uint64_t since_ns = 0;  // the machine time from which this holds
  bool data = false;           // port 61h bit 1
  TimerChannel channel;        // channel 2 as programmed then, its gate included
  // The speaker's level in the timer's clock `clock`.
  bool level(std::uint64_t clock) const { return data && channel.output(clock); }
};

}  // namespace platform
