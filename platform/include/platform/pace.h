// What each operation of the program costs in machine time. The machine charges these
// as an emulator charges cycles, so that drawing takes the time it took on a real PC.
#pragma once

#include <cstdint>

namespace platform {

struct PaceProfile {
  std::uint64_t video_write_ns = 0;      // one byte written to video memory directly
  std::uint64_t video_read_ns = 0;       // one byte read from video memory directly
  std::uint64_t bios_write_pixel_ns = 0; // interrupt 10h, service 0Ch
  std::uint64_t bios_write_char_ns = 0;  // interrupt 10h, service 09h, per character
  std::uint64_t bios_set_mode_ns = 0;    // interrupt 10h, service 00h
  std::uint64_t bios_other_ns = 0;       // any other interrupt 10h service
  std::uint64_t key_poll_ns = 10'000;    // one look at the keyboard buffer
};

// Native speed: only pauses and keyboard polls take time. A poll must cost something,
// so that a program polling for a key always reaches the next scripted key.
inline constexpr PaceProfile kSpeedMax{};

}  // namespace platform
