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
inline constexpr Byte kScanEsc = 0x01;  ///< Esc
inline constexpr Byte kScan1 = 0x02;  ///< the digit 1
inline constexpr Byte kScan2 = 0x03;  ///< the digit 2
inline constexpr Byte kScan3 = 0x04;  ///< the digit 3
inline constexpr Byte kScan4 = 0x05;  ///< the digit 4
inline constexpr Byte kScan5 = 0x06;  ///< the digit 5
inline constexpr Byte kScan6 = 0x07;  ///< the digit 6
inline constexpr Byte kScan7 = 0x08;  ///< the digit 7
inline constexpr Byte kScan8 = 0x09;  ///< the digit 8
inline constexpr Byte kScan9 = 0x0A;  ///< the digit 9
inline constexpr Byte kScan0 = 0x0B;  ///< the digit 0
inline constexpr Byte kScanMinus = 0x0C;  ///< the minus key
inline constexpr Byte kScanEquals = 0x0D;  ///< the equals key
inline constexpr Byte kScanBackspace = 0x0E;  ///< Backspace
inline constexpr Byte kScanTab = 0x0F;  ///< Tab
inline constexpr Byte kScanQ = 0x10;  ///< the letter Q
inline constexpr Byte kScanW = 0x11;  ///< the letter W
inline constexpr Byte kScanE = 0x12;  ///< the letter E
inline constexpr Byte kScanR = 0x13;  ///< the letter R
inline constexpr Byte kScanT = 0x14;  ///< the letter T
inline constexpr Byte kScanY = 0x15;  ///< the letter Y
inline constexpr Byte kScanU = 0x16;  ///< the letter U
inline constexpr Byte kScanI = 0x17;  ///< the letter I
inline constexpr Byte kScanO = 0x18;  ///< the letter O
inline constexpr Byte kScanP = 0x19;  ///< the letter P
inline constexpr Byte kScanEnter = 0x1C;  ///< Enter
inline constexpr Byte kScanCtrl = 0x1D;  ///< Ctrl (either)
inline constexpr Byte kScanA = 0x1E;  ///< the letter A
inline constexpr Byte kScanS = 0x1F;  ///< the letter S
inline constexpr Byte kScanD = 0x20;  ///< the letter D
inline constexpr Byte kScanF = 0x21;  ///< the letter F
inline constexpr Byte kScanG = 0x22;  ///< the letter G
inline constexpr Byte kScanH = 0x23;  ///< the letter H
inline constexpr Byte kScanJ = 0x24;  ///< the letter J
inline constexpr Byte kScanK = 0x25;  ///< the letter K
inline constexpr Byte kScanL = 0x26;  ///< the letter L
inline constexpr Byte kScanLeftShift = 0x2A;  ///< the left Shift
inline constexpr Byte kScanZ = 0x2C;  ///< the letter Z
inline constexpr Byte kScanX = 0x2D;  ///< the letter X
inline constexpr Byte kScanC = 0x2E;  ///< the letter C
inline constexpr Byte kScanV = 0x2F;  ///< the letter V
inline constexpr Byte kScanB = 0x30;  ///< the letter B
inline constexpr Byte kScanN = 0x31;  ///< the letter N
inline constexpr Byte kScanM = 0x32;  ///< the letter M
inline constexpr Byte kScanRightShift = 0x36;  ///< the right Shift
inline constexpr Byte kScanAlt = 0x38;  ///< Alt (either)
inline constexpr Byte kScanSpace = 0x39;  ///< the Space bar
inline constexpr Byte kScanCapsLock = 0x3A;  ///< Caps Lock
inline constexpr Byte kScanF1 = 0x3B;  ///< F1
inline constexpr Byte kScanF2 = 0x3C;  ///< F2
inline constexpr Byte kScanF3 = 0x3D;  ///< F3
inline constexpr Byte kScanF4 = 0x3E;  ///< F4
inline constexpr Byte kScanF5 = 0x3F;  ///< F5
inline constexpr Byte kScanF6 = 0x40;  ///< F6
inline constexpr Byte kScanF7 = 0x41;  ///< F7
inline constexpr Byte kScanF8 = 0x42;  ///< F8
inline constexpr Byte kScanF9 = 0x43;  ///< F9
inline constexpr Byte kScanF10 = 0x44;  ///< F10
inline constexpr Byte kScanHome = 0x47;  ///< Home
inline constexpr Byte kScanUp = 0x48;  ///< the Up cursor key
inline constexpr Byte kScanPageUp = 0x49;  ///< Page Up
inline constexpr Byte kScanLeft = 0x4B;  ///< the Left cursor key
inline constexpr Byte kScanRight = 0x4D;  ///< the Right cursor key
inline constexpr Byte kScanEnd = 0x4F;  ///< End
inline constexpr Byte kScanDown = 0x50;  ///< the Down cursor key
inline constexpr Byte kScanPageDown = 0x51;  ///< Page Down
inline constexpr Byte kScanInsert = 0x52;  ///< Insert
inline constexpr Byte kScanDelete = 0x53;  ///< Delete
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
