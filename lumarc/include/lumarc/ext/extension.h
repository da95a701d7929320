/// @file
/// Lumarc's extension for new programs, all of it: the start-up in one call, palette and
/// retrace, input and the keys' scan codes, surfaces and drawing on them or on the
/// screen, sprites, text in the full 5x8 font and the BIOS's, buffers, and pictures from
/// GIF, PNG and PCX files.
#pragma once

#include "lumarc/ext/buffer.h"
#include "lumarc/ext/draw.h"
#include "lumarc/ext/font.h"
#include "lumarc/ext/image.h"
#include "lumarc/ext/input.h"
#include "lumarc/ext/keys.h"
#include "lumarc/ext/palette.h"
#include "lumarc/ext/sprite.h"
#include "lumarc/ext/start.h"
#include "lumarc/ext/surface.h"
#include "lumarc/ext/timer.h"
