#include "lumarc/ext/palette.h"

#include <array>

#include "platform/runtime.h"

namespace lumarc {

namespace {

constexpr Word kDacReadIndex = 0x3C7;
constexpr Word kDacWriteIndex = 0x3C8;
constexpr Word kDacData = 0x3C9;
constexpr Word kInputStatus = 0x3DA;
constexpr Byte kRetraceBit = 0x08;
constexpr Word kDacEntries = 256;

platform::Registers PaletteRegs;

// The BIOS's block service `ax` for `count` entries from `first`, its table at the start
// of the program's data area.
void DacBlockCall(Word ax, Byte first, Word count) {
  PaletteRegs.ax = ax;
  PaletteRegs.bx = first;
  PaletteRegs.cx = count;
  PaletteRegs.es = platform::kDataSegment;
  PaletteRegs.dx = 0;
  platform::Intr(0x10, PaletteRegs);
}

}  // namespace

void SetColour(Byte index, Byte r, Byte g, Byte b) {
  platform::OutPort(kDacWriteIndex, index);
  platform::OutPort(kDacData, r);
  platform::OutPort(kDacData, g);
  platform::OutPort(kDacData, b);
}

void GetColour(Byte index, Byte& r, Byte& g, Byte& b) {
  platform::OutPort(kDacReadIndex, index);
  r = platform::InPort(kDacData);
  g = platform::InPort(kDacData);
  b = platform::InPort(kDacData);
}

void SetColours(Byte first, Word count, const Rgb6* colours) {
  // Past 256 entries the later ones land on the earlier: the last 256 alone give the same
  // palette, and their table always fits the data area.
  const Word skipped = count > kDacEntries ? static_cast<Word>(count - kDacEntries) : Word{0};
  const Word sent = static_cast<Word>(count - skipped);
  std::array<Byte, 3 * kDacEntries> table;
  for (Word i = 0; i < sent; ++i) {
    const Rgb6& colour = colours[skipped + i];
    table[3u * i] = colour.r;
    table[3u * i + 1] = colour.g;
    table[3u * i + 2] = colour.b;
  }
  platform::PokeBytes(platform::kDataSegment, 0, table.data(), static_cast<Word>(3 * sent));
  DacBlockCall(0x1012, static_cast<Byte>(first + skipped), sent);
}

void GetColours(Byte first, Word count, Rgb6* colours) {
  const Word read = count > kDacEntries ? kDacEntries : count;
  const Word segment = platform::kDataSegment;
  DacBlockCall(0x1017, first, read);
  for (Word i = 0; i < read; ++i) {
    colours[i] = Rgb6{platform::PeekByte(segment, static_cast<Word>(3 * i)),
                      platform::PeekByte(segment, static_cast<Word>(3 * i + 1)),
                      platform::PeekByte(segment, static_cast<Word>(3 * i + 2))};
  }
  for (std::size_t i = read; i < count; ++i) colours[i] = colours[i - kDacEntries];  // round again
}

void WaitRetrace() {
  // Out of a retrace that is under way first, so that each call waits for a new one.
  while (platform::InPort(kInputStatus) & kRetraceBit) {
  }
  while (!(platform::InPort(kInputStatus) & kRetraceBit)) {
  }
}

void FadePalette(Byte r, Byte g, Byte b, Word retraces) {
  Palette start;
  GetColours(0, 256, start.data());
  const Rgb6 target{static_cast<Byte>(r & 0x3Fu), static_cast<Byte>(g & 0x3Fu), static_cast<Byte>(b & 0x3Fu)};
  const int steps = retraces == 0 ? 1 : retraces;
  auto between = [](Byte from, Byte to, int step, int of) {
    return static_cast<Byte>(from + (to - from) * step / of);
  };
  Palette now;
  for (int step = 1; step <= steps; ++step) {
    for (std::size_t i = 0; i < now.size(); ++i) {
      now[i] = Rgb6{between(start[i].r, target.r, step, steps), between(start[i].g, target.g, step, steps),
                    between(start[i].b, target.b, step, steps)};
    }
    if (retraces != 0) WaitRetrace();
    SetColours(0, 256, now.data());
  }
}

}  // namespace lumarc
