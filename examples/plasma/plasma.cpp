#include "plasma/plasma.h"

#include <array>
#include <cmath>

#include "lumarc/ext/buffer.h"
#include "lumarc/pixels.h"
#include "platform/runtime.h"

namespace plasma {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One period of a sine wave in 256 steps, scaled to -63..63 and rounded, so that every
// libm gives the same table.
const std::array<int, 256>& SineTable() {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<int>(std::lround(63.0 * std::sin(static_cast<double>(i) * 2.0 * kPi / 256.0)));
    return values;
  }();
  return table;
}

int Wave(int phase) { return SineTable()[static_cast<std::size_t>(phase & 0xFF)]; }

// A 6-bit level that rises and falls once over the 256 phases, starting at `shift`.
Byte Ramp(int entry, int shift) { return static_cast<Byte>((Wave(entry + shift) + 63) / 2); }

}  // namespace

Byte PlasmaColour(int x, int y) {
  const int sum = Wave(x * 2) + Wave(y * 3) + Wave((x + y) * 2) + Wave(x - 2 * y + 64);  // -252..252
  return static_cast<Byte>(1 + (sum + 252) * 254 / 504);
}

lumarc::Palette BasePalette() {
  lumarc::Palette palette{};
  for (int i = 1; i < 256; ++i) {
    const int entry = (i - 1) * 256 / 255;
    palette[static_cast<std::size_t>(i)] = lumarc::Rgb6{Ramp(entry, 0), Ramp(entry, 85), Ramp(entry, 170)};
  }
  return palette;
}

lumarc::Palette CycledPalette(std::uint64_t step) {
  static const lumarc::Palette base = BasePalette();
  lumarc::Palette cycled{};
  for (std::size_t i = 1; i < 256; ++i) cycled[i] = base[1 + (i - 1 + step) % 255];
  return cycled;
}

void Main() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  platform::StartGraphics();
  lumarc::Start();
  platform::SignedWord driver = platform::kDetect, mode = 0;
  platform::InitGraph(driver, mode, "");
  lumarc::SetMode13();

  static lumarc::Buffer picture;
  for (int y = 0; y < lumarc::Buffer::kHeight; ++y)
    for (int x = 0; x < lumarc::Buffer::kWidth; ++x) picture.at(x, y) = PlasmaColour(x, y);
  const lumarc::Palette base = BasePalette();
  lumarc::SetColours(0, 256, base.data());
  lumarc::BlitBuffer(picture);

  // One step a retrace: the change lands in the blanking, so each frame shows one step.
  for (std::uint64_t step = 1; !platform::KeyWaiting(); ++step) {
    lumarc::WaitRetrace();
    const lumarc::Palette cycled = CycledPalette(step);
    lumarc::SetColours(1, 255, &cycled[1]);
  }
  if (platform::NextKey() == 0) platform::NextKey();

  platform::CloseGraph();
  platform::EndProgram(0);
}

}  // namespace plasma
