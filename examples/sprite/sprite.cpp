/*
 * Moves a ball over a fixed scene using two off-screen buffers. The background buffer is drawn
 * once and then only read, while the frame buffer mirrors the screen with the ball in place. Each
 * key that changes the position erases the ball from the frame, draws it at the new place and
 * copies one rectangle covering both squares to video memory.
 */
#include "sprite/sprite.h"

#include <algorithm>
#include <array>

#include "lumarc/ext/start.h"
#include "platform/runtime.h"

namespace sprite {

namespace {

constexpr Byte kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// A ball with a highlight: '.' shows the background, the letters are colours.
constexpr std::array<const char*, kSize> kShape = {
    "......aaaa......", "....aabbbbaa....", "...abbbbbbbba...", "..abbcccbbbbba..",
    ".abbcceecbbbbba.", ".abbceeecbbbbba.", "abbbcccbbbbbbbba", "abbbbbbbbbbbbbba",
    "abbbbbbbbbbbbbba", "abbbbbbbbbbbbdba", ".abbbbbbbbbbdba.", ".abbbbbbbbbddba.",
    "..abbbbbbbddba..", "...abbbbdddba...", "....aabbbbaa....", "......aaaa......",
};

// Colour 0 doubles as the transparent value, so no letter may map to it.
Byte ShapeColour(char c) {
  switch (c) {
    case 'a': return 4;   // dark red rim
    case 'b': return 12;  // light red
    case 'c': return 14;  // yellow
    case 'e': return 15;  // white highlight
    case 'd': return 6;   // brown shade
    default: return 0;
  }
}

}  // namespace

Byte BackgroundColour(int x, int y) {
  if (y < 120) return static_cast<Byte>(32 + y / 24);           // five bands, blue to magenta
  return ((x / 16 + (y - 120) / 16) % 2) ? Byte{2} : Byte{10};  // a green checkerboard
}

Byte SpritePixel(int x, int y) { return ShapeColour(kShape[static_cast<std::size_t>(y)][x]); }

bool IsCursorKey(Byte scan) { return scan == kUp || scan == kDown || scan == kLeft || scan == kRight; }

Position Moved(Position from, Byte scan) {
  Position to = from;
  if (scan == kUp) to.y -= kStep;
  if (scan == kDown) to.y += kStep;
  if (scan == kLeft) to.x -= kStep;
  if (scan == kRight) to.x += kStep;
  // The limits are 304 across and 184 down, so the 16-pixel square always fits; PutSprite and
  // RestoreBackground rely on this, as neither clips.
  to.x = std::clamp(to.x, 0, lumarc::Buffer::kWidth - kSize);
  to.y = std::clamp(to.y, 0, lumarc::Buffer::kHeight - kSize);
  return to;
}

void DrawBackground(lumarc::Buffer& frame) {
  for (int y = 0; y < lumarc::Buffer::kHeight; ++y)
    for (int x = 0; x < lumarc::Buffer::kWidth; ++x) frame.at(x, y) = BackgroundColour(x, y);
}

void PutSprite(lumarc::Buffer& frame, Position at) {
  // Masks made once: FFh keeps the background where the sprite is clear, 00h takes the sprite.
  static const auto masks = [] {
    std::array<std::array<Byte, kSize>, kSize> m{};
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = SpritePixel(x, y) ? 0 : 0xFF;
    return m;
  }();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Byte& pixel = frame.at(at.x + x, at.y + y);
      // Over background 10, a clear pixel gives (10 & FFh) | 0 = 10 and a rim pixel (10 & 00h) | 4
      // = 4.
      pixel = static_cast<Byte>((pixel & masks[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) | SpritePixel(x, y));
    }
}

void RestoreBackground(lumarc::Buffer& frame, const lumarc::Buffer& background, Position at) {
  for (int y = at.y; y < at.y + kSize; ++y)
    std::copy_n(&background.at(at.x, y), kSize, &frame.at(at.x, y));
}

void Main() {
  lumarc::StartGraphicsProgram();

  static lumarc::Buffer background;
  static lumarc::Buffer frame;
  DrawBackground(background);
  frame = background;
  Position at = kStart;
  PutSprite(frame, at);
  lumarc::WaitRetrace();
  lumarc::BlitBuffer(frame);

  for (;;) {
    lumarc::WaitRetrace();
    if (!platform::KeyWaiting()) continue;
    // A cursor key arrives as two reads, 0 and then its scan code; a nonzero first read is an
    // ordinary key and ends the loop.
    if (platform::NextKey() != 0) break;
    const Byte scan = platform::NextKey();
    if (!IsCursorKey(scan)) break;
    const Position to = Moved(at, scan);
    // At an edge the clamp can return the same position, and then there is nothing to redraw.
    if (to == at) continue;
    // Erasing must come first: the squares overlap after a 4-pixel step, so restoring later would
    // cut into the new ball.
    RestoreBackground(frame, background, at);
    PutSprite(frame, to);
    // The old and the new square together, in one copy during the retrace.
    const int left = std::min(at.x, to.x), top = std::min(at.y, to.y);
    // A step right from (152, 92) gives left 152 and right 156 + 16 = 172, a copy of 20x16 pixels.
    const int right = std::max(at.x, to.x) + kSize, bottom = std::max(at.y, to.y) + kSize;
    // The frame was composed after the wait at the top of the loop, so the copy waits for a fresh
    // retrace.
    lumarc::WaitRetrace();
    lumarc::BlitRect(frame, static_cast<platform::Word>(left), static_cast<platform::Word>(top),
                     static_cast<platform::Word>(right - left), static_cast<platform::Word>(bottom - top));
    at = to;
  }

  platform::CloseGraph();
  platform::EndProgram(0);
}

}  // namespace sprite
