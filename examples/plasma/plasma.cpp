#include "plasma/plasma.h"

#include <array>
#include <cmath>

#include "lumarc/ext/buffer.h"
#include "lumarc/ext/start.h"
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

// Point `h` of the colour wheel, 0-377: six runs of 63 steps, red to yellow to green to
// cyan to blue to magenta and back to red, at full brightness. Every point has its own colour.
lumarc::Rgb6 Wheel(int h) {
  const Byte f = static_cast<Byte>(h % 63), rise = f, fall = static_cast<Byte>(63 - f);
  switch (h / 63) {
    case 0: return {63, rise, 0};
    case 1: return {fall, 63, 0};
    case 2: return {0, 63, rise};
    case 3: return {0, fall, 63};
    case 4: return {rise, 0, 63};
    default: return {63, 0, fall};
  }
}

}  // namespace

Byte PlasmaColour(int x, int y) {
  const int sum = Wave(x * 2) + Wave(y * 3) + Wave((x + y) * 2) + Wave(x - 2 * y + 64);  // -252..252
  return static_cast<Byte>(1 + (sum + 252) * 254 / 504);
}

lumarc::Palette BasePalette() {
  lumarc::Palette palette{};
  for (int i = 1; i < 256; ++i) palette[static_cast<std::size_t>(i)] = Wheel((i - 1) * 378 / 255);
  return palette;
}

lumarc::Palette CycledPalette(std::uint64_t step) {
  static const lumarc::Palette base = BasePalette();
  lumarc::Palette cycled{};
  for (std::size_t i = 1; i < 256; ++i) cycled[i] = base[1 + (i - 1 + step) % 255];
  return cycled;
}

void Main() {
  lumarc::StartGraphicsProgram();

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
