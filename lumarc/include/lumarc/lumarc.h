// All of Lumarc.
#pragma once

#include "lumarc/effects.h"
#include "lumarc/lines.h"
#include "lumarc/pixels.h"
#include "lumarc/text.h"
