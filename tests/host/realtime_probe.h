// A real-time program for the tests of key scripts: a loop that draws at every retrace and
// reads the keyboard without ever waiting for a key, as a game does. It writes a line on
// the console for everything it sees, with the machine time it saw it in microseconds:
//   "T key 4D00"  a word taken (looked at with interrupt 16h AH=01h, taken with NextKey)
//   "T port CD"   port 60h changed
//   "T down 1E"   KeyHeld(scan) became true ("up" when false), for the watched keys
//   "T flags 02"  the shift flags at 0040:0017 changed
// Esc's word ends it with status 0.
#pragma once

namespace realtime_probe {

void Main();

}  // namespace realtime_probe
