#include "lumarc/pixels.h"

#include "platform/runtime.h"

namespace lumarc {

Byte UseBios = 0;

namespace {

// The module's one register record for its BIOS calls. Each wrapper sets only the fields
// that its service reads; the rest keep what the previous service returned.
platform::Registers BiosRegs;

}  // namespace

void Start() { UseBios = 0; }

void SetMode13() {
  BiosRegs.set_ah(0x00);
  BiosRegs.set_al(0x13);
  platform::Intr(0x10, BiosRegs);
}

void BiosLocate(Byte row, Byte column) {
  BiosRegs.set_ah(0x02);
  BiosRegs.set_bh(0);
  BiosRegs.set_dh(row);
  BiosRegs.set_dl(column);
  platform::Intr(0x10, BiosRegs);
}

void BiosWriteChar(Byte ch, Byte colour, Byte page, Byte times) {
  BiosRegs.set_ah(0x09);
  BiosRegs.set_al(ch);
  BiosRegs.set_bl(colour);
  BiosRegs.set_bh(page);
  BiosRegs.cx = times;  // widened with a zero high byte
  platform::Intr(0x10, BiosRegs);
}

void BiosPlot(Word x, Word y, Word colour) {
  BiosRegs.set_ah(0x0C);
  BiosRegs.set_al(platform::LowByte(colour));
  BiosRegs.set_bh(0);
  BiosRegs.cx = x;
  BiosRegs.dx = y;
  platform::Intr(0x10, BiosRegs);
}

void Plot(Word x, Word y, Word colour) {
  platform::VideoMemory()[PixelOffset(x, y)] = platform::LowByte(colour);
  platform::ChargeVideoWrites(1);
}

void ReadPixel(Word x, Word y, Word& pixel) {
  pixel = platform::VideoMemoryForReading()[PixelOffset(x, y)];
  platform::ChargeVideoReads(1);
}

}  // namespace lumarc
