#include "platform/video/scan_out.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr int kCellWidth = 9;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// For each row of font bits, eight bytes left to right: FFh where a bit is set. Applied
// bytewise, so the processor's byte order does not matter.
constexpr std::array<std::array<Byte, 8>, 256> kByteMasks = [] {
  std::array<std::array<Byte, 8>, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits)
    for (unsigned x = 0; x < 8; ++x) masks[bits][x] = ((bits >> (7 - x)) & 1u) ? 0xFF : 0x00;
  return masks;
}();

void Resize(ScreenPicture& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

Word CrtcWord(const Machine& machine, Byte high_index) {
  return static_cast<Word>(machine.crtc_register(high_index) << 8 | machine.crtc_register(high_index + 1));
}

// The text mode as the VGA's attribute controller and DAC show it: each cell's four-bit
// colours go through the palette registers and the colour select to a DAC index.
void ScanOutText(const Machine& machine, std::uint64_t retrace, ScreenPicture& out) {
  Resize(out, kTextPictureWidth, kTextPictureHeight);
  const Byte mode_control = machine.attribute_register(0x10);
  const bool blink = (mode_control & 0x08u) != 0;
  const bool line_graphics = (mode_control & 0x04u) != 0;
  const Byte colour_select = machine.attribute_register(0x14);
  std::array<Byte, 16> dac_index{};
  for (Byte i = 0; i < 16; ++i) {
    unsigned index = (machine.attribute_register(i) & 0x3Fu) | ((colour_select & 0x0Cu) << 4);
    if (mode_control & 0x80u) index = (index & 0xCFu) | ((colour_select & 0x03u) << 4);
    dac_index[i] = static_cast<Byte>(index);
  }

  // One count of retraces drives both blinks: the cursor shows while its bit 3 is set, and
  // blinking characters hide their foreground while its bit 4 is set.
  const bool cursor_phase = (retrace & 8u) != 0;
  const bool blink_hides = blink && (retrace & 16u) != 0;
  const Word start = CrtcWord(machine, 0x0C);
  const Byte cursor_start = machine.crtc_register(0x0A);
  const unsigned first_cursor_line = cursor_start & 0x1Fu;
  const unsigned last_cursor_line = machine.crtc_register(0x0B) & 0x1Fu;
  const bool cursor_on = cursor_phase && (cursor_start & 0x20u) == 0;
  const unsigned cursor_cell = ToWord(CrtcWord(machine, 0x0E) - start);

  const Byte* memory = machine.text_memory();
  const Byte* font = machine.character_generator().data();
  for (unsigned cell = 0; cell < unsigned{kTextColumns} * kTextRows; ++cell) {
    const std::size_t offset = (std::size_t{start} + cell) * 2 % kTextMemoryBytes;
    const Byte code = memory[offset];
    const Byte attribute = memory[offset + 1];
    const Byte background = dac_index[blink ? (attribute >> 4) & 7u : attribute >> 4];
    const Byte foreground = dac_index[attribute & 0x0Fu];
    const Byte colours[2] = {background, foreground};
    // Eight pixels at a time: background, with the foreground where the font's bits are set.
    const std::uint64_t background8 = background * kEveryByte;
    const std::uint64_t difference8 = Byte(background ^ foreground) * kEveryByte;
    const unsigned foreground_mask = (blink_hides && (attribute & 0x80u)) ? 0u : 0xFFu;
    const unsigned ninth_mask = (line_graphics && code >= 0xC0 && code <= 0xDF) ? 1u : 0u;
    const bool cursor_here = cursor_on && cell == cursor_cell;
    const Byte* glyph = font + std::size_t{code} * kCharacterSlotBytes;
    Byte* origin = out.pixels.data() + (cell / kTextColumns) * kCharacterHeight * kTextPictureWidth +
                   (cell % kTextColumns) * kCellWidth;
    for (unsigned y = 0; y < kCharacterHeight; ++y) {
      const unsigned font_bits = glyph[y] & foreground_mask;
      // The cursor covers the eight font columns; the ninth repeats the eighth, or not.
      const bool cursor_line = cursor_here && y >= first_cursor_line && y <= last_cursor_line;
      const unsigned bits = cursor_line ? 0xFFu : font_bits;
      std::uint64_t mask;
      std::memcpy(&mask, kByteMasks[bits].data(), sizeof mask);
      const std::uint64_t pixels = background8 ^ (difference8 & mask);
      Byte* row = origin + y * kTextPictureWidth;
      std::memcpy(row, &pixels, sizeof pixels);
      row[8] = colours[font_bits & ninth_mask];
    }
  }
}

}  // namespace

void ScanOut(const Machine& machine, std::uint64_t retrace, ScreenPicture& out) {
  out.palette = machine.palette();
  if (const Byte* pixels = ScanOutInPlace(machine)) {
    Resize(out, kScreenWidth, kScreenHeight);
    std::memcpy(out.pixels.data(), pixels, kScreenBytes);
    return;
  }
  if (machine.video_mode() == kModeText) {
    ScanOutText(machine, retrace, out);
    return;
  }
  // The other modes are not shown: the monitor shows black.
  Resize(out, kTextPictureWidth, kTextPictureHeight);
  std::fill(out.pixels.begin(), out.pixels.end(), Byte{0});
}

const Byte* ScanOutInPlace(const Machine& machine) {
  return machine.video_mode() == kMode13h ? machine.video_window() : nullptr;
}

std::uint64_t ScanOutPhase(const Machine& machine, std::uint64_t retrace) {
  return machine.video_mode() == kModeText ? (retrace >> 3) & 3u : 0;  // the retrace count's bits 3 and 4
}

}  // namespace platform
