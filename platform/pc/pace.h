// What each operation of the program costs in machine time. The machine charges these
// as an emulator charges cycles, so that drawing takes the time it took on a real PC.
// docs/pace.md explains each figure; tests/host/pace_test.cpp holds the machine to them.
#pragma once

#include <cstdint>

namespace platform {

struct PaceProfile {
  std::uint64_t video_write_ns = 0;      // one byte written to video memory directly
  std::uint64_t video_read_ns = 0;       // one byte read from video memory directly
  std::uint64_t bios_write_pixel_ns = 0; // interrupt 10h, service 0Ch (and 0Dh, its read)
  std::uint64_t bios_write_char_ns = 0;  // interrupt 10h, service 09h, per character
  std::uint64_t bios_set_mode_ns = 0;    // interrupt 10h, service 00h
  std::uint64_t bios_other_ns = 0;       // any other interrupt 10h service
  std::uint64_t key_poll_ns = 10'000;    // one look at the keyboard buffer
  std::uint64_t port_io_ns = 1'000;      // one IN or OUT of a byte on the card's bus
  std::uint64_t video_block_write_ns = 0;  // one byte of a string move or store into video
                                           // memory (rep movsw, rep stosw), as its bus allows
  std::uint64_t timer_tick_ns = 0;       // IRQ 0 taken for a program's handler: the BIOS's 08h around it
  std::uint64_t clock_read_ns = 1'000;   // a look at the tick count: interrupt 1Ah, or 0040:006C
};

// Native speed: only pauses, keyboard polls, port accesses and looks at the tick count take
// time. A poll must cost something, so that a program polling for a key, the retrace or the
// next tick always reaches it.
inline constexpr PaceProfile kSpeedMax{};

// A 386 of 25 MHz with a 16-bit ISA VGA card, the PC the show was written for.
// - A direct write is a compiled high-level loop step: the 16-bit offset y*320+x, the
//   segment load, the store, and the card's bus wait states, about 150 cycles in all.
//   So a 51x51 shaded box (2601 bytes) takes 15.6 ms, just over one 14.27 ms frame,
//   and the boxes visibly step through their colours.
// - A read waits for the card's data to come back over the bus, which a write does not.
// - The BIOS's write-pixel service saves registers, checks the mode, computes the
//   offset with a multiply and returns through an interrupt: about 40 us, six to seven
//   times the direct path, so that drawing through the BIOS visibly crawls.
// - A BIOS character in mode 13h is 64 pixels plotted by the ROM from its font: 0.5 ms.
// - Setting mode 13h clears the 64 000-byte screen over the bus and loads the 256-colour
//   DAC: 30 ms, about two frames.
// - A cursor move or mode query: register shuffling and the interrupt, 8 us.
// - A keyboard poll is interrupt 16h, service 01h: 6 us.
// - A port access is the ISA bus cycle (about 1 us with the card's wait states) and the
//   loop step around the IN or OUT: 2 us, so a retrace wait polls about 7000 times a frame.
// - A block move is held to the card's 16-bit bus, not to the loop: rep movsw reaches
//   about 3.3 MB/s, 300 ns a byte, so a whole screen copied takes 19.2 ms, one or two
//   retraces.
// - IRQ 0 with a program's handler: the interrupt's acknowledge cycles, the BIOS's
//   interrupt 08h (count, midnight check, the call of 1Ch, the end-of-interrupt OUT to the
//   controller) and the return, about 300 cycles: 12 us.
// - Interrupt 1Ah: the interrupt, a few loads and stores and the return: 5 us.
inline constexpr PaceProfile kSpeed386{6'000, 7'000, 40'000, 500'000, 30'000'000, 8'000, 6'000, 2'000, 300, 12'000, 5'000};

// A 286 of 12 MHz with an 8-bit ISA VGA card: every step is about twice as slow as on
// the 386, the bus waits of the 8-bit card most of all, so a shaded box takes two frames.
// A block move on the 8-bit bus is a byte per bus cycle with its wait states, about
// 1.3 MB/s: 750 ns a byte, 48 ms for a whole screen.
inline constexpr PaceProfile kSpeed286{13'000, 15'000, 90'000, 1'100'000, 60'000'000, 18'000, 13'000, 4'000, 750,
                                       25'000, 11'000};

// A 486 of 33 MHz with a local-bus VGA card: the loop and the bus cost about a third of
// the 386's, so a shaded box takes about 5 ms and three or so finish within one frame.
// The local bus moves a block at 20 MB/s: 50 ns a byte, 3.2 ms for a whole screen.
inline constexpr PaceProfile kSpeed486{2'000, 2'500, 15'000, 180'000, 12'000'000, 3'000, 2'000, 1'000, 50, 4'000, 2'000};

}  // namespace platform
