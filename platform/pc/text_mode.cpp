// The 80x25 colour text mode (03h): its mode set, the buffer at B800h with eight pages
// of character and attribute bytes, the cursor, and the video services that act on it.
#include <algorithm>
#include <cstring>

#include "platform/pc/machine.h"

namespace platform {

namespace {

// The registers as the mode set programs them.
constexpr std::array<Byte, Machine::kAttributeRegisters> kTextAttributes = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
constexpr std::array<Byte, Machine::kCrtcRegisters> kTextCrtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

constexpr Byte kCrtcCursorStart = 0x0A;  // bit 5: cursor off
constexpr Byte kCrtcCursorEnd = 0x0B;
constexpr Byte kCrtcStartHigh = 0x0C;
constexpr Byte kCrtcCursorHigh = 0x0E;

constexpr Byte kBlank = 0x20;
constexpr Byte kLightGrey = 0x07;
constexpr Byte kLastRow = kTextRows - 1;
constexpr Byte kLastColumn = kTextColumns - 1;

// DAC entries 0-63 of the text mode: bits 0-2 of the index are blue, green and red at
// two thirds, bits 3-5 the same at one third.
Rgb6 TextDacEntry(unsigned i) {
  auto level = [i](unsigned strong, unsigned weak) {
    return static_cast<Byte>(42 * ((i >> strong) & 1u) + 21 * ((i >> weak) & 1u));
  };
  return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}

// The scan lines that a cursor shape shows in a 16-line cell. Shapes made for the 8-line
// cell (both lines below 8) are converted: one in the cell's lower half keeps its height
// and moves down 7 lines, so the underline 0607h shows on lines 13-14; one reaching into
// the upper half is stretched to twice its height, so 0007h fills the cell.
struct CursorLines {
  Byte start;
  Byte end;
};
CursorLines ConvertCursorShape(Byte start, Byte end) {
  if (start > 7 || end > 7 || start > end) return CursorLines{start, end};
  if (start >= 4) return CursorLines{static_cast<Byte>(start + 7), static_cast<Byte>(end + 7)};
  return CursorLines{static_cast<Byte>(start * 2), static_cast<Byte>(end * 2 + 1)};
}

Word CellOffset(Byte page, unsigned row, unsigned column) {
  // In 16 bits: a cursor outside the grid reaches into the next page's memory.
  return ToWord((page & 7u) * kTextPageBytes + (row * kTextColumns + column) * 2);
}

}  // namespace

void Machine::enter_text_mode(bool clear) {
  if (clear) {
    for (std::size_t i = 0; i < kTextMemoryBytes; i += 2) {
      text_memory_[i] = kBlank;
      text_memory_[i + 1] = kLightGrey;
    }
  }
  // The 8x16 font goes into the character generator whether memory is kept or not.
  character_generator_.fill(0);
  for (std::size_t code = 0; code < 256; ++code)
    std::copy(kFont8x16[code].begin(), kFont8x16[code].end(), character_generator_.begin() + code * kCharacterSlotBytes);
  attribute_registers_ = kTextAttributes;
  crtc_registers_ = kTextCrtc;
  // Only entries 0-63 are loaded, through the DAC's write index; the rest keep what they held.
  for (unsigned i = 0; i < 64; ++i) palette_[i] = TextDacEntry(i);
  set_dac_write_index(64);

  set_bda_word(kBdaPageBytes, kTextPageBytes);
  set_bda_word(kBdaCursorShape, 0x0607);
  bios_data_[0x65] = 0x29;  // mode control: 80 columns, colour, blink
  bios_data_[0x66] = 0x30;
  bios_data_[0x84] = kLastRow;
  set_bda_word(0x85, kCharacterHeight);
}

// Bit 3 of the attribute controller's mode control (with bit 5 of the BIOS's copy at 65h):
// bit 7 of an attribute blinks its cell, or else makes its background bright. The mode set
// of the text mode turns blinking on.
void Machine::set_blink(bool blink) {
  constexpr Byte kModeControl = 0x10;
  constexpr Byte kBdaModeControl = 0x65;
  const Byte control = attribute_register(kModeControl);
  set_attribute_register(kModeControl, static_cast<Byte>(blink ? control | 0x08u : control & ~0x08u));
  const Byte bda = bios_data_[kBdaModeControl];
  bios_data_[kBdaModeControl] = static_cast<Byte>(blink ? bda | 0x20u : bda & ~0x20u);
}

void Machine::set_cursor_shape(Word shape) {
  set_bda_word(kBdaCursorShape, shape);
  if (video_mode_ != kModeText) return;
  const Byte high = HighByte(shape);
  const CursorLines lines = ConvertCursorShape(high & 0x1Fu, LowByte(shape) & 0x1Fu);
  crtc_registers_[kCrtcCursorStart] = static_cast<Byte>((high & 0x20u) | lines.start);
  crtc_registers_[kCrtcCursorEnd] = lines.end;
}

void Machine::select_page(Byte page) {
  if (page > 7) return;  // not defined on the PC: left alone
  bios_data_[kBdaActivePage] = page;
  set_bda_word(kBdaPageOffset, static_cast<Word>(page * kTextPageBytes));
  const Word start_words = static_cast<Word>(page * kTextPageBytes / 2);
  crtc_registers_[kCrtcStartHigh] = HighByte(start_words);
  crtc_registers_[kCrtcStartHigh + 1] = LowByte(start_words);
  place_hardware_cursor();
}

void Machine::place_hardware_cursor() {
  const Cursor at = cursor(active_page());
  const Word location = ToWord(bda_word(kBdaPageOffset) / 2u + unsigned{at.row} * kTextColumns + at.column);
  crtc_registers_[kCrtcCursorHigh] = HighByte(location);
  crtc_registers_[kCrtcCursorHigh + 1] = LowByte(location);
}

Byte Machine::text_byte(Word offset) const {
  return offset < kTextMemoryBytes ? text_memory_[offset] : Byte{0xFF};  // past it: nothing answers
}

void Machine::set_text_byte(Word offset, Byte value) {
  if (offset < kTextMemoryBytes) text_memory_[offset] = value;
}

void Machine::text_put_character(Byte page, Byte row, Byte column, Byte character) {
  set_text_byte(CellOffset(page, row, column), character);
}

void Machine::text_write_cells(Byte page, Byte character, const Byte* attribute, Word count) {
  // From the page's cursor on through the following cells, past the page's end too; the
  // cursor stays and nothing scrolls. Without an attribute the cells keep theirs.
  const Cursor at = cursor(page);
  const Word start = CellOffset(page, at.row, at.column);
  for (unsigned i = 0; i < count; ++i) {
    const Word offset = ToWord(start + 2 * i);
    set_text_byte(offset, character);
    if (attribute) set_text_byte(ToWord(offset + 1), *attribute);
  }
}

void Machine::text_scroll_window(Byte page, Byte top, Byte left, Byte bottom, Byte right, Byte lines,
                                 Byte attribute, bool up) {
  // The window lies inside the page: top <= bottom <= 24 and left <= right <= 79.
  const int height = bottom - top + 1;
  const int moved = (lines == 0 || lines >= height) ? 0 : height - lines;
  const std::size_t bytes = (std::size_t{right} - left + 1) * 2;
  auto row_at = [&](int row) { return text_memory_.data() + CellOffset(page, static_cast<unsigned>(row), left); };
  for (int i = 0; i < moved; ++i) {
    const int to = up ? top + i : bottom - i;
    std::memmove(row_at(to), row_at(up ? to + lines : to - lines), bytes);
  }
  for (int i = moved; i < height; ++i) {
    Byte* cell = row_at(up ? top + i : bottom - i);
    for (std::size_t b = 0; b < bytes; b += 2) {
      cell[b] = kBlank;
      cell[b + 1] = attribute;
    }
  }
}

void Machine::text_scroll(const Registers& regs, bool up) {
  // An inverted window does nothing, tested before the clipping of its lower right.
  if (regs.ch() > regs.dh() || regs.cl() > regs.dl()) return;
  // A window that starts outside the screen is not defined on the PC: it does nothing.
  if (regs.ch() > kLastRow || regs.cl() > kLastColumn) return;
  text_scroll_window(active_page(), regs.ch(), regs.cl(), std::min(regs.dh(), kLastRow),
                     std::min(regs.dl(), kLastColumn), regs.al(), regs.bh(), up);
}

void Machine::text_scroll_page(Byte page) {
  // deliberate: the new bottom line is light grey on black, whatever the screen held.
  text_scroll_window(page, 0, 0, kLastRow, kLastColumn, 1, kLightGrey, true);
}

void Machine::text_read_cell(Registers& regs) const {
  const Cursor at = cursor(regs.bh());
  const Word offset = CellOffset(regs.bh(), at.row, at.column);
  regs.set_al(text_byte(offset));
  regs.set_ah(text_byte(ToWord(offset + 1)));
}

}  // namespace platform
