/// @file
/// Lumarc's extension for new programs: the keyboard's live state and the mouse.
#pragma once

#include "lumarc/pixels.h"

namespace lumarc {

/// Whether the key of scan code `scan` (1-127) is held down, from the codes that the
/// keyboard controller's port 60h has latched at the calls so far: the make code of a key
/// marks it held, its break code lets it go. Only the latest code is there to read, so a
/// key pressed and let go between two calls goes unseen, as with any polled keyboard.
bool KeyHeld(Byte scan);

/// The mouse driver (interrupt 33h): MouseReset returns the number of buttons, 0 when no
/// driver is installed; ReadMouse gives the pointer in screen pixels (x 0-319, y 0-199)
/// and the buttons (bit 0 left, bit 1 right, bit 2 middle).
Word MouseReset();
/// The pointer's place and the buttons held.
void ReadMouse(Word& x, Word& y, Word& buttons);
/// How many times `button` (0 left, 1 right, 2 middle) went down since the last call for
/// that button (driver function 5), and in `x`, `y` where the pointer was at the last of
/// those presses, in screen pixels. The driver counts every press as it happens, so a click
/// that comes and goes between two calls is counted even though ReadMouse never saw it.
Word MousePresses(Word button, Word& x, Word& y);
/// Shows the mouse pointer (driver function 1). In mode 13h the driver draws it into video
/// memory, saving the pixels under it, and puts them back when it hides or moves it: a pixel
/// drawn under the pointer is lost when it moves. So hide it around any drawing and show it
/// again after, as programs did on the PC.
void ShowMouse();
/// Hides the mouse pointer (driver function 2); each hide needs a show to undo it.
void HideMouse();

}  // namespace lumarc
