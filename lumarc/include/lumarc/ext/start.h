/// @file
/// Lumarc's extension for new programs: the start-up of a graphics program in one call.
#pragma once

#include "platform/types.h"

namespace lumarc {

/// Starts a graphics program as the documented seven lines do, in their order: the
/// run-time services, the keyboard and console, the graphics system and Lumarc (UseBios
/// cleared), then opens the graphics system with detection and sets mode 13h through the
/// BIOS (320x200, cleared, the default palette). Returns what InitGraph left in its
/// driver: the driver opened (9, the VGA), or a negative error code; mode 13h is set
/// either way, as the BIOS sets it without the graphics system.
platform::SignedWord StartGraphicsProgram();

}  // namespace lumarc
