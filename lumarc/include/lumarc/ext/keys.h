/// @file
/// Lumarc's extension for new programs: the scan codes of the keys, by name, for KeyHeld
/// and for the second code that NextKey gives for a key without a character:
/// `if (platform::NextKey() == 0 && platform::NextKey() == lumarc::kScanUp) ...`.
/// kScanEsc, kScanEnter, kScanSpace, kScanBackspace, kScanTab, the cursor keys kScanUp,
/// kScanDown, kScanLeft, kScanRight, kScanHome, kScanEnd, kScanPageUp, kScanPageDown,
/// kScanInsert, kScanDelete, kScanF1 to kScanF12, kScanA to kScanZ, kScan0 to kScan9,
/// kScanMinus, kScanEquals, kScanLeftShift, kScanRightShift, kScanCtrl, kScanAlt and
/// kScanCapsLock: the make codes of the PC keyboard (US layout), which the BIOS buffer
/// holds too, but for F11 and F12 (kBufferScanF11, kBufferScanF12).
#pragma once

#include "platform/pc/keys.h"

namespace lumarc {

using namespace platform::scan_codes;

}  // namespace lumarc
