// The palette viewer: shows the colours 16 to 247 as a band of vertical lines and steps
// through them one key press at a time, until Esc or the last colour.
#pragma once

#include "palview/text.h"
#include "platform/run_program.h"
#include "platform/types.h"

namespace palview {

// The program's variables.
extern platform::Byte Stopped;  // the last key waited for was Esc (27)
extern BoundedText<3> NumberText;
extern platform::SignedWord GfxDriver;
extern platform::SignedWord GfxMode;
extern platform::Byte BandColumn;  // x and colour of a band line, 16 to 247
extern platform::Byte StepColumn;  // x of the line that a step erases, 16 to 247
extern platform::Byte PixelRow;    // row of the drawing loops, 10 to 190

// The modules' start-ups in order: run-time, graphics, Lumarc, keyboard and console,
// Mouse, Utils.
void StartModules();

// The whole program: start-up, graphics open, mode 13h, the band, the steps, the close
// and the end with exit code 0.
[[noreturn]] void Main();

// The program's name and what --help says of it.
platform::ProgramInfo Info();

}  // namespace palview
