/// @file
/// Lumarc's extension for new programs, all of it: palette and retrace, input, buffers
/// and GIF images.
#pragma once

#include "lumarc/ext/buffer.h"
#include "lumarc/ext/input.h"
#include "lumarc/ext/palette.h"
#include "lumarc/ext/timer.h"
