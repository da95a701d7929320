#include "lumarc/ext/timer.h"

#include "platform/runtime.h"

namespace lumarc {

namespace {

constexpr Word kTimerChannel2 = 0x42;
constexpr Word kTimerControl = 0x43;
constexpr Word kSpeaker = 0x61;
constexpr Byte kSpeakerOn = 0x03;  // channel 2's gate and the speaker's data
constexpr std::uint32_t kTimerClockHz = 1'193'182;
constexpr Word kLowestHz = 19;  // the divisor of anything lower needs more than 16 bits

}  // namespace

std::uint32_t Ticks() {
  platform::Registers regs;
  regs.ax = 0x0000;
  platform::Intr(0x1A, regs);
  return std::uint32_t{regs.cx} << 16 | regs.dx;
}

void Sound(Word hz) {
  if (hz < kLowestHz) {
    NoSound();
    return;
  }
  const auto divisor = static_cast<Word>((kTimerClockHz + hz / 2u) / hz);
  platform::OutPort(kTimerControl, 0xB6);  // channel 2, low then high byte, mode 3
  platform::OutPort(kTimerChannel2, platform::LowByte(divisor));
  platform::OutPort(kTimerChannel2, platform::HighByte(divisor));
  platform::OutPort(kSpeaker, static_cast<Byte>(platform::InPort(kSpeaker) | kSpeakerOn));
}

void NoSound() { platform::OutPort(kSpeaker, static_cast<Byte>(platform::InPort(kSpeaker) & ~kSpeakerOn)); }

}  // namespace lumarc
