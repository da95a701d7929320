// Interrupt 10h, AH=10h: the palette services of the VGA BIOS. Those that set and read DAC
// entries, one in registers or a block through a table at ES:DX (three bytes an entry,
// red, green, blue), drive the DAC's own ports, so they leave its indexes and state as
// those ports would; AL=03h chooses between blinking and bright backgrounds.
#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr std::uint32_t kDataAreaStart = LinearAddress(Machine::kDataSegment, 0);

}  // namespace

void Machine::dac_bios(Registers& regs) {
  const PaceProfile& pace = config_.pace;
  const Byte first = regs.bl();  // the DAC's index is a byte: BH plays no part
  // A table runs on through the address space, past the end of ES's 64 KiB if it must.
  const std::uint32_t table = LinearAddress(regs.es, regs.dx);
  switch (regs.al()) {
    case 0x03:  // BL=00h: bit 7 of an attribute is background intensity; BL=01h: it blinks
      if (regs.bl() <= 1) set_blink(regs.bl() == 1);
      advance_ns(pace.bios_other_ns);
      break;
    case 0x10:  // set one entry: BL index, DH red, CH green, CL blue
      set_dac_write_index(first);
      for (Byte value : {regs.dh(), regs.ch(), regs.cl()}) write_dac_data(value);
      advance_ns(pace.bios_other_ns + 3 * pace.port_io_ns);
      break;
    case 0x12: {  // set CX entries from BL on, from the table at ES:DX
      set_dac_write_index(first);
      const std::size_t bytes = 3u * regs.cx;
      if (bytes <= kDataAreaBytes && table - kDataAreaStart <= kDataAreaBytes - bytes) {  // in the program's data
        write_dac_block(data_area_.data() + (table - kDataAreaStart), bytes);
      } else {
        for (std::uint32_t i = 0; i < bytes; ++i) write_dac_data(peek_linear(table + i));
      }
      advance_ns(pace.bios_other_ns + 3u * regs.cx * pace.port_io_ns);
      break;
    }
    case 0x15:  // read one entry: BL index; DH red, CH green, CL blue
      set_dac_read_index(first);
      regs.set_dh(read_dac_data());
      regs.set_ch(read_dac_data());
      regs.set_cl(read_dac_data());
      advance_ns(pace.bios_other_ns + 3 * pace.port_io_ns);
      break;
    case 0x17:  // read CX entries from BL on into the table at ES:DX
      set_dac_read_index(first);
      for (std::uint32_t i = 0; i < 3u * regs.cx; ++i) poke_linear(table + i, read_dac_data());
      advance_ns(pace.bios_other_ns + 3u * regs.cx * pace.port_io_ns);
      break;
    default:
      break;  // the palette registers' services are not emulated
  }
}

}  // namespace platform
