/// @file
/// Lumarc's extension for new programs: the BIOS's tick count, the speaker, and a program's
/// own handler of the timer's tick.
#pragma once

#include <cstdint>

#include "lumarc/pixels.h"
#include "platform/runtime.h"

namespace lumarc {

/// The PC's timer ticks 18.2065 times a second (1 193 182 Hz / 65536).
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

/// The BIOS's tick count (interrupt 1Ah, service 00h): the ticks since midnight, which the
/// BIOS's handler of IRQ 0 counts. Like the BIOS's own call, it clears the flag that says
/// midnight has passed.
std::uint32_t Ticks();

/// Sounds the speaker at `hz` Hz, as the period's libraries did: the timer's channel 2 as a
/// square wave (control word B6h at port 43h, then the divisor 1193182 / hz, rounded, low
/// and high byte to port 42h) and port 61h's bits 0 and 1 set. Below 19 Hz, which the
/// divisor's 16 bits cannot reach, and at 0 it is NoSound().
void Sound(Word hz);
/// Silences the speaker: port 61h's bits 0 and 1 cleared.
void NoSound();

/// A handler of interrupt 08h (IRQ 0, the tick itself) or 1Ch (the BIOS's call at each
/// tick, for programs), as platform/runtime.h has them: GetVector gives the one in place,
/// SetVector puts a new one there. A handler runs on the program's thread, between two of
/// its calls into the PC, never inside another one; it chains by calling the handler it
/// replaced, and a program sets that one back before it ends.
using InterruptHandler = platform::InterruptHandler;
using platform::GetVector;
using platform::SetVector;

}  // namespace lumarc
