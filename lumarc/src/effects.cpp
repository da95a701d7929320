// Filled in with the drawing operations.
#include "lumarc/lumarc.h"
