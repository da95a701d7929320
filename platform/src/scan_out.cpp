#include "platform/scan_out.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr int kCellWidth = 9;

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
void ScanOutText(const Machine& machine, std::uint64_t frame, ScreenPicture& out) {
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

  // One frame counter drives both blinks: the cursor shows while its bit 3 is set, and
  // blinking characters hide their foreground while its bit 4 is set.
  const bool cursor_phase = (frame & 8u) != 0;
  const bool blink_hides = blink && (frame & 16u) != 0;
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
    const Byte colours[2] = {background, dac_index[attribute & 0x0Fu]};
    const unsigned foreground_mask = (blink_hides && (attribute & 0x80u)) ? 0u : 0xFFu;
    const bool ninth_repeats = line_graphics && code >= 0xC0 && code <= 0xDF;
    const bool cursor_here = cursor_on && cell == cursor_cell;
    const Byte* glyph = font + std::size_t{code} * kCharacterSlotBytes;
    Byte* origin = out.pixels.data() + (cell / kTextColumns) * kCharacterHeight * kTextPictureWidth +
                   (cell % kTextColumns) * kCellWidth;
    for (unsigned y = 0; y < kCharacterHeight; ++y) {
      const unsigned font_bits = glyph[y] & foreground_mask;
      // Nine dots, bit 8 the leftmost; the cursor covers the eight font columns.
      unsigned bits = font_bits << 1 | (ninth_repeats ? font_bits & 1u : 0u);
      if (cursor_here && y >= first_cursor_line && y <= last_cursor_line) bits |= 0x1FEu;
      Byte* row = origin + y * kTextPictureWidth;
      for (int x = 0; x < kCellWidth; ++x) row[x] = colours[(bits >> (8 - x)) & 1u];
    }
  }
}

}  // namespace

void ScanOut(const Machine& machine, std::uint64_t frame, ScreenPicture& out) {
  out.palette = machine.palette();
  if (const Byte* pixels = ScanOutInPlace(machine)) {
    Resize(out, kScreenWidth, kScreenHeight);
    std::memcpy(out.pixels.data(), pixels, kScreenBytes);
    return;
  }
  if (machine.video_mode() == kModeText) {
    ScanOutText(machine, frame, out);
    return;
  }
  // The other modes are not shown: the monitor shows black.
  Resize(out, kTextPictureWidth, kTextPictureHeight);
  std::fill(out.pixels.begin(), out.pixels.end(), Byte{0});
}

const Byte* ScanOutInPlace(const Machine& machine) {
  return machine.video_mode() == kMode13h ? machine.video_window() : nullptr;
}

bool ScanOutFollowsTime(const Machine& machine) { return machine.video_mode() != kMode13h; }

}  // namespace platform
