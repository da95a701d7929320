// The register record of a software interrupt call: the ten 16-bit registers in the
// order AX, BX, CX, DX, BP, SI, DI, DS, ES, Flags, with byte access to the four
// general registers.
#pragma once

#include "platform/types.h"

namespace platform {

// The bit of the flags register that the BIOS services report through.
inline constexpr Word kZeroFlag = 0x0040;

struct Registers {
  Word ax = 0;
  Word bx = 0;
  Word cx = 0;
  Word dx = 0;
  Word bp = 0;
  Word si = 0;
  Word di = 0;
  Word ds = 0;
  Word es = 0;
  Word flags = 0;

  Byte al() const { return LowByte(ax); }
  Byte ah() const { return HighByte(ax); }
  Byte bl() const { return LowByte(bx); }
  Byte bh() const { return HighByte(bx); }
  Byte cl() const { return LowByte(cx); }
  Byte ch() const { return HighByte(cx); }
  Byte dl() const { return LowByte(dx); }
  Byte dh() const { return HighByte(dx); }

  void set_al(Byte v) { ax = SetLow(ax, v); }
  void set_ah(Byte v) { ax = SetHigh(ax, v); }
  void set_bl(Byte v) { bx = SetLow(bx, v); }
  void set_bh(Byte v) { bx = SetHigh(bx, v); }
  void set_cl(Byte v) { cx = SetLow(cx, v); }
  void set_ch(Byte v) { cx = SetHigh(cx, v); }
  void set_dl(Byte v) { dx = SetLow(dx, v); }
  void set_dh(Byte v) { dx = SetHigh(dx, v); }

  friend bool operator==(const Registers&, const Registers&) = default;

 private:
  static Word SetLow(Word reg, Byte v) { return static_cast<Word>((reg & 0xFF00u) | v); }
  static Word SetHigh(Word reg, Byte v) { return static_cast<Word>((reg & 0x00FFu) | (unsigned{v} << 8)); }
};

}  // namespace platform
