/// @file
/// Lumarc's extension for new programs: the palette and the retrace. Beside the library's
/// own operations, not part of them; each goes through the PC's interfaces (the DAC's
/// ports, the input status port, the video BIOS), so pace, recording and snapshots see it.
#pragma once


#include "lumarc/pixels.h"
#include "platform/types.h"

namespace lumarc {

using platform::Palette;
using platform::Rgb6;

/// One DAC entry, 6-bit red, green and blue (0-63; higher bits are dropped), through the
/// DAC's ports 3C8h/3C7h and 3C9h.
void SetColour(Byte index, Byte r, Byte g, Byte b);
/// Reads one DAC entry back, 6 bits each.
void GetColour(Byte index, Byte& r, Byte& g, Byte& b);

/// `count` entries from `first` on, through the video BIOS's block service (AX=1012h)
/// with a table in the program's data area: colours[i] goes to entry (first + i) mod 256,
/// as the DAC's index wraps from 255 to 0. More than 256 go round again, as the service
/// writes them, each later one over the earlier: only the last 256 are handed to it.
void SetColours(Byte first, Word count, const Rgb6* colours);
/// Reads `count` entries from `first` on the same way (AX=1017h): colours[i] is entry
/// (first + i) mod 256, so past 256 the entries come round again.
void GetColours(Byte first, Word count, Rgb6* colours);

/// Waits for the start of the next vertical retrace, polling the input status port.
void WaitRetrace();

/// Moves every entry of the palette from where it stands toward (r, g, b), one step at
/// each of `retraces` retraces, the last step landing on it; 0 sets it at once.
void FadePalette(Byte r, Byte g, Byte b, Word retraces);

}  // namespace lumarc
