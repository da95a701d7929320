// Interrupt 10h, the video BIOS, as a VGA BIOS behaves in mode 13h: no clipping, every
// offset taken modulo the 64 KiB window. And the interrupt dispatch of the machine.
#include "platform/machine.h"

namespace platform {

namespace {

constexpr Byte kMode13h = 0x13;

constexpr bool IsKnownMode(Byte mode) {
  // The text modes that the run-time uses, mode 13h, and the 16-colour modes that the
  // graphics system's drivers enter.
  return mode <= 3 || mode == 7 || mode == 0x10 || mode == 0x12 || mode == kMode13h;
}

constexpr Byte ColumnsOf(Byte mode) {
  return (mode == 0 || mode == 1 || mode == kMode13h) ? 40 : 80;
}

}  // namespace

void Machine::interrupt(Byte number, Registers& regs) {
  ++screen_changes_;
  if (recording_interrupts_) interrupt_log_.push_back(InterruptCall{number, regs});
  if (!trace_) {
    dispatch_interrupt(number, regs);
    return;
  }
  const Registers in = regs;
  const std::uint64_t time_ns = now_ns_;
  dispatch_interrupt(number, regs);
  trace_->on_interrupt(number, in, regs, time_ns);
}

void Machine::dispatch_interrupt(Byte number, Registers& regs) {
  // A wait for input goes on through keyboard and mouse polls and palette changes (a
  // palette animated while the program waits for a key); drawing or any other service ends it.
  const bool waiting_goes_on = number == 0x16 || number == 0x33 || (number == 0x10 && regs.ah() == 0x10);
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
    default:
      break;  // the vector points at a bare return
  }
}

void Machine::video_bios(Registers& regs) {
  const PaceProfile& pace = config_.pace;
  switch (regs.ah()) {
    case 0x00:
      set_video_mode(regs.al());
      advance_ns(pace.bios_set_mode_ns);
      break;
    case 0x02:
      cursors_[regs.bh() & 7u] = Cursor{regs.dh(), regs.dl()};
      advance_ns(pace.bios_other_ns);
      break;
    case 0x09:
      if (video_mode_ == kMode13h) write_char_13h(regs);
      advance_ns(pace.bios_write_char_ns * regs.cx);
      break;
    case 0x0C:
      if (video_mode_ == kMode13h)
        video_memory_[ToWord(std::uint32_t{regs.dx} * kScreenWidth + regs.cx)] = regs.al();
      advance_ns(pace.bios_write_pixel_ns);
      break;
    case 0x0D:
      if (video_mode_ == kMode13h)
        regs.set_al(video_memory_[ToWord(std::uint32_t{regs.dx} * kScreenWidth + regs.cx)]);
      advance_ns(pace.bios_write_pixel_ns);
      break;
    case 0x10:
      dac_bios(regs);
      break;
    case 0x0F:
      regs.set_al(video_mode_);
      regs.set_ah(ColumnsOf(video_mode_));
      regs.set_bh(0);
      advance_ns(pace.bios_other_ns);
      break;
    default:
      break;  // a service this BIOS does not offer returns without effect
  }
}

void Machine::set_video_mode(Byte al) {
  Byte mode = al & 0x7Fu;
  if (!IsKnownMode(mode)) return;
  bool clear = (al & 0x80u) == 0;
  // Only the 320x200 window is emulated; the graphics modes clear it, text modes have
  // their memory elsewhere and leave it as it is.
  if (clear && mode >= 0x10) video_memory_.fill(0);
  video_mode_ = mode;
  palette_ = kDefaultPalette;
  cursors_.fill(Cursor{});
}

void Machine::write_char_13h(const Registers& regs) {
  // Copies go into the following cells, from column 39 on to column 0 of the next row;
  // nothing is clipped, so cells past row 24 land in the hidden bytes and then wrap.
  const Glyph8x8& glyph = kFont8x8[regs.al()];
  const Byte colour = regs.bl();
  const Cursor at = cursors_[regs.bh() & 7u];
  std::uint32_t column = at.column;
  std::uint32_t row = at.row;
  for (Word copy = 0; copy < regs.cx; ++copy) {
    std::uint32_t origin = row * 8 * kScreenWidth + column * 8;
    for (std::uint32_t y = 0; y < 8; ++y) {
      Byte bits = glyph[y];
      for (std::uint32_t x = 0; x < 8; ++x) {
        bool set = (bits & (0x80u >> x)) != 0;
        video_memory_[ToWord(origin + y * kScreenWidth + x)] = set ? colour : Byte{0};
      }
    }
    if (++column == 40) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace platform
