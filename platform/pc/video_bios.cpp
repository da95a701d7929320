// Interrupt 10h, the video BIOS: the dispatch of the machine's interrupts, the mode set,
// the cursors and pages kept in the BIOS data area, and the services of mode 13h, where
// a VGA BIOS clips nothing and takes every offset modulo the 64 KiB window. The text
// mode's own services are in text_mode.cpp.
#include "platform/pc/machine.h"

#include <algorithm>

namespace platform {

namespace {

constexpr bool IsKnownMode(Byte mode) {
  // The text modes that the run-time uses, mode 13h, and the 16-colour modes that the
  // graphics system's drivers enter.
  return mode <= 3 || mode == 7 || mode == 0x10 || mode == 0x12 || mode == kMode13h;
}

constexpr Byte ColumnsOf(Byte mode) {
  return (mode == 0 || mode == 1 || mode == kMode13h) ? 40 : 80;
}

// The miscellaneous output register as each mode set programs it: the dot clock and the
// sync polarities that give the mode its lines.
constexpr Byte MiscOutputOf(Byte mode) { return mode == 0x12 ? 0xE3 : mode == 0x10 ? 0xA3 : mode == kMode13h ? 0x63 : 0x67; }

constexpr int kColumns13h = 40;
constexpr int kRows13h = 25;

// Mode 13h's registers as its mode set programs them.
constexpr std::array<Byte, Machine::kAttributeRegisters> kAttributes13h = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00};
constexpr std::array<Byte, Machine::kCrtcRegisters> kCrtc13h = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};

}  // namespace

void Machine::interrupt(Byte number, Registers& regs) {
  ++calls_;
  if (recording_interrupts_) interrupt_log_.push_back(InterruptCall{number, regs});
  if (!trace_) {
    dispatch_interrupt(number, regs);
    return;
  }
  const Registers in = regs;
  const std::uint64_t time_ns = direct_.now_ns;
  dispatch_interrupt(number, regs);
  trace_->on_interrupt(number, in, regs, time_ns);
}

void Machine::dispatch_interrupt(Byte number, Registers& regs) {
  // A wait for input goes on through keyboard and mouse polls, looks at the clock and
  // palette changes (a palette animated while the program waits for a key); drawing or any
  // other service ends it.
  const bool waiting_goes_on =
      number == 0x16 || number == 0x33 || number == 0x1A || (number == 0x10 && regs.ah() == 0x10);
  if (!waiting_goes_on) reset_poll_streak();
  if (number != 0x16) acted_since_poll_ = true;
  switch (number) {
    case 0x10:
      video_bios(regs);
      break;
    case 0x16:
      keyboard_bios(regs);
      break;
    case 0x33:
      mouse_driver(regs);
      break;
    case 0x1A:
      clock_bios(regs);
      break;
    case 0x08:
    case 0x1C:
      vector(number)();  // the handler set for it, as an INT instruction would call it
      break;
    default:
      break;  // the vector points at a bare return
  }
}

void Machine::video_bios(Registers& regs) {
  ++direct_.screen_changes;  // the keyboard and mouse services leave the screen alone
  const PaceProfile& pace = config_.pace;
  const bool text = video_mode_ == kModeText;
  const bool graphics = video_mode_ == kMode13h;
  switch (regs.ah()) {
    case 0x00:
      // The mouse driver hooks the mode set: it takes its arrow away before, so that no
      // mode set puts the bytes it saved over the new screen, and hides the pointer after.
      if (pointer_.drawn) restore_under_pointer();
      set_video_mode(regs.al());
      reset_mouse_for_mode();
      advance_ns(pace.bios_set_mode_ns);
      return;
    case 0x01:
      set_cursor_shape(regs.cx);
      break;
    case 0x02:
      set_cursor(regs.bh(), regs.dh(), regs.dl());
      break;
    case 0x03: {
      Cursor at = cursor(regs.bh());
      regs.set_dh(at.row);
      regs.set_dl(at.column);
      regs.cx = bda_word(kBdaCursorShape);
      break;
    }
    case 0x05:
      if (text) select_page(regs.al());
      break;
    case 0x06:
    case 0x07:
      if (text) text_scroll(regs, regs.ah() == 0x06);
      if (graphics)
        scroll_13h(regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.al(), regs.bh(), regs.ah() == 0x06);
      break;
    case 0x08:
      if (text) text_read_cell(regs);
      if (graphics) read_char_13h(regs);
      break;
    case 0x09:
    case 0x0A: {
      if (text) {
        const Byte attribute = regs.bl();
        text_write_cells(regs.bh(), regs.al(), regs.ah() == 0x09 ? &attribute : nullptr, regs.cx);
        break;
      }
      // A graphics mode has no attribute bytes to keep: 0Ah draws as 09h does.
      if (graphics) write_char_13h(regs.al(), regs.bl(), regs.cx);
      advance_ns(pace.bios_write_char_ns * regs.cx);
      return;
    }
    case 0x0C:
      if (graphics) video_memory_[ToWord(std::uint32_t{regs.dx} * kScreenWidth + regs.cx)] = regs.al();
      advance_ns(pace.bios_write_pixel_ns);
      return;
    case 0x0D:
      if (graphics) regs.set_al(video_memory_[ToWord(std::uint32_t{regs.dx} * kScreenWidth + regs.cx)]);
      advance_ns(pace.bios_write_pixel_ns);
      return;
    case 0x0E:
      teletype(regs.al(), regs.bl());
      advance_ns(graphics ? pace.bios_write_char_ns : pace.bios_other_ns);
      return;
    case 0x10:
      dac_bios(regs);  // charges its own time
      return;
    case 0x11:
      if (regs.al() == 0x30) font_information(regs);  // the character generator's loads are not emulated
      break;
    case 0x0F:
      // Bit 7 of AL says that the last mode set kept video memory.
      regs.set_al(static_cast<Byte>(bios_data_[kBdaVideoMode] | (bios_data_[kBdaVideoFlags] & 0x80u)));
      regs.set_ah(bios_data_[kBdaColumns]);
      regs.set_bh(active_page());
      break;
    default:
      return;  // a service this BIOS does not offer returns without effect
  }
  advance_ns(pace.bios_other_ns);
}

// --- the character sets in the ROM

Byte VideoRomByte(std::size_t offset) {
  constexpr std::size_t kBytes8x16 = sizeof(Font8x16);
  constexpr std::size_t kBytes8x8 = sizeof(Font8x8);
  if (offset == 0) return 0x55;
  if (offset == 1) return 0xAA;
  if (offset == 2) return static_cast<Byte>(kVideoRomBytes / 512);
  const std::size_t in8x16 = offset - std::size_t{kRomFont8x16};
  if (in8x16 < kBytes8x16) return kFont8x16[in8x16 / 16][in8x16 % 16];
  const std::size_t in8x8 = offset - std::size_t{kRomFont8x8};
  if (in8x8 < kBytes8x8) return kFont8x8[in8x8 / 8][in8x8 % 8];
  if (offset == kRomNoAlternates) return 0x00;
  return 0xFF;
}

// AX=1130h: where a character set is (ES:BP), by BH: 00h the vector of interrupt 1Fh
// (8x8, codes 80h-FFh), 01h that of interrupt 43h (the graphics modes' set, the 8x8),
// 03h and 04h the 8x8 set's two halves, 06h the 8x16, 05h and 07h the lists of 9-dot
// alternates (empty). CX gets the current character height and DL the last row. This ROM
// has no 8x14 set: for 02h, and for any other BH, ES:BP stay as they were.
void Machine::font_information(Registers& regs) const {
  auto point_at = [&regs](Word offset) {
    regs.es = kVideoRomSegment;
    regs.bp = offset;
  };
  switch (regs.bh()) {
    case 0x00:
    case 0x04:
      point_at(static_cast<Word>(kRomFont8x8 + 128 * 8));
      break;
    case 0x01:
    case 0x03:
      point_at(kRomFont8x8);
      break;
    case 0x05:
    case 0x07:
      point_at(kRomNoAlternates);
      break;
    case 0x06:
      point_at(kRomFont8x16);
      break;
    default:
      break;
  }
  regs.cx = bda_word(0x85);
  regs.set_dl(bios_data_[0x84]);
}

// --- the mode set

void Machine::set_video_mode(Byte al) {
  Byte mode = al & 0x7Fu;
  if (!IsKnownMode(mode)) return;
  enter_mode(mode, (al & 0x80u) == 0);
}

void Machine::enter_mode(Byte mode, bool clear) {
  video_mode_ = mode;
  misc_output_ = MiscOutputOf(mode);
  bios_data_[kBdaVideoMode] = mode;
  set_bda_word(kBdaColumns, ColumnsOf(mode));
  bios_data_[kBdaVideoFlags] = static_cast<Byte>((bios_data_[kBdaVideoFlags] & 0x7Fu) | (clear ? 0x00u : 0x80u));
  for (Byte page = 0; page < 8; ++page) set_bda_word(static_cast<Byte>(kBdaCursors + 2 * page), 0);
  bios_data_[kBdaActivePage] = 0;
  set_bda_word(kBdaPageOffset, 0);
  // Bits 4-5 of the equipment word: 80x25 colour.
  set_bda_word(0x10, static_cast<Word>((bda_word(0x10) & ~0x30u) | 0x20u));
  if (mode == kModeText) {
    enter_text_mode(clear);
    return;
  }
  // Only the 320x200 window of the graphics modes is emulated; the other text modes
  // keep their memory as it is.
  if (clear && mode >= 0x10) video_memory_.fill(0);
  // The BIOS loads all 256 DAC entries through the write index, which wraps back to 0.
  palette_ = kDefaultPalette;
  set_dac_write_index(0);
  if (mode == kMode13h) {
    attribute_registers_ = kAttributes13h;
    crtc_registers_ = kCrtc13h;
    set_bda_word(kBdaPageBytes, 0x2000);
    bios_data_[0x84] = kRows13h - 1;
    set_bda_word(0x85, 8);
  }
}

// --- the BIOS data area, cursors and pages

Word Machine::bda_word(Byte offset) const {
  return static_cast<Word>(bios_data_[offset] | (bios_data_[(offset + 1u) % kBiosDataBytes] << 8));
}

void Machine::set_bda_word(Byte offset, Word value) {
  bios_data_[offset] = LowByte(value);
  bios_data_[(offset + 1u) % kBiosDataBytes] = HighByte(value);
}

Machine::Cursor Machine::cursor(Byte page) const {
  const Word position = bda_word(static_cast<Byte>(kBdaCursors + 2 * (page & 7u)));
  return Cursor{HighByte(position), LowByte(position)};  // the column byte comes first
}

void Machine::set_cursor(Byte page, Byte row, Byte column) {
  // deliberate: no range check, as the BIOS stores it; page 8 lands on the cursor shape.
  const unsigned at = kBdaCursors + 2u * page;
  if (at + 1 >= kBiosDataBytes) return;
  set_bda_word(static_cast<Byte>(at), static_cast<Word>(row << 8 | column));
  if (video_mode_ == kModeText && page == active_page()) place_hardware_cursor();
}

// --- mode 13h: 40x25 cells of 8x8 pixels

void Machine::draw_glyph_13h(std::uint32_t row, std::uint32_t column, Byte character, Byte colour) {
  // All 64 pixels of the cell: set bits in the colour, clear bits in colour 0. Nothing is
  // clipped, so a cell past row 24 lands in the hidden bytes and then wraps to the top.
  const Glyph8x8& glyph = kFont8x8[character];
  const std::uint32_t origin = row * 8 * kScreenWidth + column * 8;
  for (std::uint32_t y = 0; y < 8; ++y) {
    const unsigned bits = glyph[y];
    for (std::uint32_t x = 0; x < 8; ++x) {
      const Byte set = static_cast<Byte>((bits >> (7 - x)) & 1u);
      video_memory_[ToWord(origin + y * kScreenWidth + x)] = static_cast<Byte>(colour * set);
    }
  }
}

void Machine::write_char_13h(Byte character, Byte colour, Word count) {
  // deliberate: the page in BH does not move where mode 13h draws; page 0's cursor does.
  // Copies go into the following cells, from column 39 on to column 0 of the next row.
  const Cursor at = cursor(0);
  std::uint32_t column = at.column;
  std::uint32_t row = at.row;
  for (Word copy = 0; copy < count; ++copy) {
    draw_glyph_13h(row, column, character, colour);
    if (++column == kColumns13h) {
      column = 0;
      ++row;
    }
  }
}

void Machine::read_char_13h(Registers& regs) const {
  // The first code whose glyph has exactly the cell's non-zero pixels; 0 when none has.
  const Cursor at = cursor(0);
  const std::uint32_t origin = std::uint32_t{at.row} * 8 * kScreenWidth + std::uint32_t{at.column} * 8;
  Glyph8x8 cell{};
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      if (video_memory_[ToWord(origin + y * kScreenWidth + x)] != 0) cell[y] |= static_cast<Byte>(0x80u >> x);
  regs.ax = 0;
  for (unsigned code = 0; code < 256; ++code) {
    if (kFont8x8[code] == cell) {
      regs.set_al(static_cast<Byte>(code));
      return;
    }
  }
}

void Machine::scroll_13h(Byte top, Byte left, Byte bottom, Byte right, Byte lines, Byte fill, bool up) {
  // The window in 8x8 cells, clipped to the screen; the vacated cell rows take `fill`.
  // The hidden bytes past the screen are never touched.
  if (top > bottom || left > right) return;
  bottom = std::min<Byte>(bottom, kRows13h - 1);
  right = std::min<Byte>(right, kColumns13h - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int moved = (lines == 0 || lines >= height) ? 0 : height - lines;
  const std::size_t x = std::size_t{left} * 8;
  const std::size_t width = (std::size_t{right} - left + 1) * 8;
  auto pixel_row = [&](int cell_row, int y) { return video_memory_.data() + (cell_row * 8 + y) * kScreenWidth + x; };
  for (int i = 0; i < moved; ++i) {
    const int to = up ? top + i : bottom - i;
    const int from = up ? to + lines : to - lines;
    for (int y = 0; y < 8; ++y) std::copy_n(pixel_row(from, y), width, pixel_row(to, y));
  }
  for (int i = moved; i < height; ++i) {
    const int row = up ? top + i : bottom - i;
    for (int y = 0; y < 8; ++y) std::fill_n(pixel_row(row, y), width, fill);
  }
}

// --- the teletype in both modes

void Machine::teletype(Byte character, Byte colour_13h) {
  const bool text = video_mode_ == kModeText;
  if (!text && video_mode_ != kMode13h) return;
  const Byte columns = text ? kTextColumns : kColumns13h;
  const Byte rows = text ? kTextRows : kRows13h;
  const Byte page = text ? active_page() : 0;  // BH is ignored
  Cursor at = cursor(page);
  auto put = [&](Byte code) {
    if (text)
      text_put_character(page, at.row, at.column, code);
    else
      draw_glyph_13h(at.row, at.column, code, colour_13h);
  };
  // deliberate: the cursor wraps only when the column becomes exactly the width, and the
  // screen scrolls only when the row becomes exactly 25, so a cursor set outside the grid
  // writes where its offset points.
  auto next_row = [&] {
    if (++at.row != rows) return;
    at.row = rows - 1;
    if (text)
      text_scroll_page(page);
    else
      scroll_13h(0, 0, kRows13h - 1, kColumns13h - 1, 1, 0x00, true);
  };
  auto next_column = [&] {
    if (++at.column != columns) return;
    at.column = 0;
    next_row();
  };
  switch (character) {
    case 0x0D:
      at.column = 0;
      break;
    case 0x0A:
      next_row();
      break;
    case 0x08:
      if (at.column > 0) --at.column;
      break;
    case 0x07:
      break;  // the bell: nothing is written and the cursor stays
    case 0x09:
      do {
        put(' ');
        next_column();
      } while (at.column % 8 != 0);
      break;
    default:
      put(character);
      next_column();
      break;
  }
  set_cursor(page, at.row, at.column);
}

}  // namespace platform
