/// @file
/// All of Lumarc: the pixel layer, lines and boxes, text and effects.
#pragma once

#include "lumarc/effects.h"
#include "lumarc/lines.h"
#include "lumarc/pixels.h"
#include "lumarc/text.h"
