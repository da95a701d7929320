// A sprite that the cursor keys move over a background, without flicker: every move is
// composed in an off-screen buffer and only the rectangle that changed goes to the screen,
// in the vertical retrace. Any other key ends the program.
#pragma once

#include "lumarc/ext/buffer.h"

namespace sprite {

using platform::Byte;

constexpr int kSize = 16;  // the sprite is 16x16 pixels
constexpr int kStep = 4;   // pixels per key press

struct Position {
  int x = 0;
  int y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
constexpr Position kStart{152, 92};

// The scene behind the sprite: a sky in bands from blue to magenta over a checkered floor.
Byte BackgroundColour(int x, int y);
// The sprite's pixel (x, y), 0-15 each way; 0 where the background shows through.
Byte SpritePixel(int x, int y);

// Whether `scan` is one of the four cursor keys, and where it moves the sprite: kStep
// pixels that way, kept wholly on the screen.
bool IsCursorKey(Byte scan);
Position Moved(Position from, Byte scan);

// The whole background into a buffer; the sprite drawn into a buffer at `at`; the
// background put back over the sprite's square at `at`.
void DrawBackground(lumarc::Buffer& frame);
void PutSprite(lumarc::Buffer& frame, Position at);
void RestoreBackground(lumarc::Buffer& frame, const lumarc::Buffer& background, Position at);

void Main();

}  // namespace sprite
