// Interrupt 10h, AH=10h: the palette services of the VGA BIOS that set and read DAC
// entries, one in registers or a block through a table at ES:DX (three bytes an entry,
// red, green, blue). The BIOS drives the DAC's own ports, so it leaves their index after
// the block, and it keeps only 6 bits of each value as the DAC does.
#include "platform/pc/machine.h"

namespace platform {

namespace {

// An entry as the DAC keeps it: 6 bits of each value.
Rgb6 Dac6(Byte r, Byte g, Byte b) {
  return Rgb6{static_cast<Byte>(r & 0x3Fu), static_cast<Byte>(g & 0x3Fu), static_cast<Byte>(b & 0x3Fu)};
}

}  // namespace

void Machine::dac_bios(Registers& regs) {
  const PaceProfile& pace = config_.pace;
  const Byte first = regs.bl();
  switch (regs.al()) {
    case 0x10:  // set one entry: BX index, DH red, CH green, CL blue
      palette_[first] = Dac6(regs.dh(), regs.ch(), regs.cl());
      set_dac_index(static_cast<Byte>(first + 1u), false);
      advance_ns(pace.bios_other_ns + 3 * pace.port_io_ns);
      break;
    case 0x12:  // set CX entries from BX on, from the table at ES:DX
      for (Word i = 0; i < regs.cx; ++i) {
        const Word at = ToWord(regs.dx + 3u * i);
        palette_[static_cast<Byte>(first + i)] =
            Dac6(peek(regs.es, at), peek(regs.es, ToWord(at + 1u)), peek(regs.es, ToWord(at + 2u)));
      }
      set_dac_index(static_cast<Byte>(first + regs.cx), false);
      advance_ns(pace.bios_other_ns + 3u * regs.cx * pace.port_io_ns);
      break;
    case 0x15: {  // read one entry: BX index; DH red, CH green, CL blue
      const Rgb6 colour = palette_[first];
      regs.set_dh(colour.r);
      regs.set_ch(colour.g);
      regs.set_cl(colour.b);
      set_dac_index(static_cast<Byte>(first + 1u), true);
      advance_ns(pace.bios_other_ns + 3 * pace.port_io_ns);
      break;
    }
    case 0x17:  // read CX entries from BX on into the table at ES:DX
      for (Word i = 0; i < regs.cx; ++i) {
        const Word at = ToWord(regs.dx + 3u * i);
        const Rgb6 colour = palette_[static_cast<Byte>(first + i)];
        poke(regs.es, at, colour.r);
        poke(regs.es, ToWord(at + 1u), colour.g);
        poke(regs.es, ToWord(at + 2u), colour.b);
      }
      set_dac_index(static_cast<Byte>(first + regs.cx), true);
      advance_ns(pace.bios_other_ns + 3u * regs.cx * pace.port_io_ns);
      break;
    default:
      break;  // the attribute controller's services are not emulated
  }
}

}  // namespace platform
