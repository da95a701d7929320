// A little tune played by the timer's tick: a handler of interrupt 1Ch turns the speaker
// to each note when its tick comes, as the period's programs played music behind their
// main loop, while the main loop draws a bar for each note as it is played. Then the
// handler blinks a box until a key; any key ends the program sooner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumarc/ext/timer.h"
#include "platform/run_program.h"

namespace tune {

using platform::Word;

// A note: its pitch (0 for a rest) and its length in ticks of the timer. A note sounds for
// all its ticks but the last, which is silent, so that a note repeated is heard twice.
struct Note {
  Word hz;
  Word ticks;
};

// The first phrase of the Ode to Joy, four ticks a beat.
const std::vector<Note>& Melody();

// The tick of the tune (its first is 0) at which note `index` begins; the melody's size
// gives the tune's length.
std::uint32_t NoteStartTick(std::size_t index);

// What --help says of it.
platform::ProgramInfo Info();

// The program: draws the bars, plays the tune, waits for a key, ends with code 0.
void Main();

}  // namespace tune
