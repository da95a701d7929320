/// @file
/// Keys as the BIOS keyboard buffer holds them: a character code and a scan code.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/types.h"

namespace platform {

/// One word of the BIOS keyboard buffer.
struct KeyStroke {
  Byte character = 0;  ///< 0 for a key without a character code (function, cursor keys)
  Byte scan = 0;       ///< the key's place on the keyboard
  /// Equal when both codes are.
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

/// The keys' places on the PC keyboard (US layout): the make codes that port 60h gives
/// (lumarc::KeyHeld), and the scan codes that the BIOS buffer holds (NextKey's second code
/// for a key without a character), the same but for F11 and F12. Lumarc's extension has
/// them too (lumarc/ext/keys.h): lumarc::kScanEsc.
inline namespace scan_codes {
inline constexpr Byte kScanEsc = 0x01;
inline constexpr Byte kScan1 = 0x02;
inline constexpr Byte kScan2 = 0x03;
inline constexpr Byte kScan3 = 0x04;
inline constexpr Byte kScan4 = 0x05;
inline constexpr Byte kScan5 = 0x06;
inline constexpr Byte kScan6 = 0x07;
inline constexpr Byte kScan7 = 0x08;
inline constexpr Byte kScan8 = 0x09;
inline constexpr Byte kScan9 = 0x0A;
inline constexpr Byte kScan0 = 0x0B;
inline constexpr Byte kScanMinus = 0x0C;
inline constexpr Byte kScanEquals = 0x0D;
inline constexpr Byte kScanBackspace = 0x0E;
inline constexpr Byte kScanTab = 0x0F;
inline constexpr Byte kScanQ = 0x10;
inline constexpr Byte kScanW = 0x11;
inline constexpr Byte kScanE = 0x12;
inline constexpr Byte kScanR = 0x13;
inline constexpr Byte kScanT = 0x14;
inline constexpr Byte kScanY = 0x15;
inline constexpr Byte kScanU = 0x16;
inline constexpr Byte kScanI = 0x17;
inline constexpr Byte kScanO = 0x18;
inline constexpr Byte kScanP = 0x19;
inline constexpr Byte kScanEnter = 0x1C;
inline constexpr Byte kScanCtrl = 0x1D;
inline constexpr Byte kScanA = 0x1E;
inline constexpr Byte kScanS = 0x1F;
inline constexpr Byte kScanD = 0x20;
inline constexpr Byte kScanF = 0x21;
inline constexpr Byte kScanG = 0x22;
inline constexpr Byte kScanH = 0x23;
inline constexpr Byte kScanJ = 0x24;
inline constexpr Byte kScanK = 0x25;
inline constexpr Byte kScanL = 0x26;
inline constexpr Byte kScanLeftShift = 0x2A;
inline constexpr Byte kScanZ = 0x2C;
inline constexpr Byte kScanX = 0x2D;
inline constexpr Byte kScanC = 0x2E;
inline constexpr Byte kScanV = 0x2F;
inline constexpr Byte kScanB = 0x30;
inline constexpr Byte kScanN = 0x31;
inline constexpr Byte kScanM = 0x32;
inline constexpr Byte kScanRightShift = 0x36;
inline constexpr Byte kScanAlt = 0x38;
inline constexpr Byte kScanSpace = 0x39;
inline constexpr Byte kScanCapsLock = 0x3A;
inline constexpr Byte kScanF1 = 0x3B;
inline constexpr Byte kScanF2 = 0x3C;
inline constexpr Byte kScanF3 = 0x3D;
inline constexpr Byte kScanF4 = 0x3E;
inline constexpr Byte kScanF5 = 0x3F;
inline constexpr Byte kScanF6 = 0x40;
inline constexpr Byte kScanF7 = 0x41;
inline constexpr Byte kScanF8 = 0x42;
inline constexpr Byte kScanF9 = 0x43;
inline constexpr Byte kScanF10 = 0x44;
inline constexpr Byte kScanHome = 0x47;
inline constexpr Byte kScanUp = 0x48;
inline constexpr Byte kScanPageUp = 0x49;
inline constexpr Byte kScanLeft = 0x4B;
inline constexpr Byte kScanRight = 0x4D;
inline constexpr Byte kScanEnd = 0x4F;
inline constexpr Byte kScanDown = 0x50;
inline constexpr Byte kScanPageDown = 0x51;
inline constexpr Byte kScanInsert = 0x52;
inline constexpr Byte kScanDelete = 0x53;
inline constexpr Byte kScanF11 = 0x57;  ///< the make code; the buffer holds kBufferScanF11
inline constexpr Byte kScanF12 = 0x58;  ///< the make code; the buffer holds kBufferScanF12
inline constexpr Byte kBufferScanF11 = 0x85;  ///< F11 as the enhanced keyboard's BIOS buffers it
inline constexpr Byte kBufferScanF12 = 0x86;  ///< F12 as the enhanced keyboard's BIOS buffers it
}  // namespace scan_codes

/// The Space bar: the key that a key script's "auto" presses.
inline constexpr KeyStroke kSpaceKey{0x20, kScanSpace};

/// Scan codes of the letters a to z (US layout).
inline constexpr std::array<Byte, 26> kLetterScans{kScanA, kScanB, kScanC, kScanD, kScanE, kScanF, kScanG,
                                                   kScanH, kScanI, kScanJ, kScanK, kScanL, kScanM, kScanN,
                                                   kScanO, kScanP, kScanQ, kScanR, kScanS, kScanT, kScanU,
                                                   kScanV, kScanW, kScanX, kScanY, kScanZ};
/// Scan codes of the digits 0 to 9.
inline constexpr std::array<Byte, 10> kDigitScans{kScan0, kScan1, kScan2, kScan3, kScan4,
                                                  kScan5, kScan6, kScan7, kScan8, kScan9};

/// What a named key puts into the buffer: "a", "Z", "7", "Enter", "Esc", "F1", "Up", ...
/// Ctrl-Break has no buffer word of its own and is not found here.
std::optional<KeyStroke> KeyByName(std::string_view name);

}  // namespace platform
