// Concentric square animations and the speckle fill: many primitives in one call, so that
// the drawing itself is seen as an animation. Nothing here waits or reads the keyboard.
#include "lumarc/effects.h"

#include "lumarc/lines.h"
#include "platform/runtime.h"
#include "word_loop.h"

namespace lumarc {

namespace {

using detail::ForDown;
using detail::ForUp;
using detail::Minus;
using detail::Plus;

// The square of radius r about (cx, cy): an outline 2r + 1 pixels on a side.
void Square(Word cx, Word cy, Word r, Word colour) {
  Outline(Minus(cx, r), Minus(cy, r), Plus(cx, r), Plus(cy, r), colour);
}

// One pixel of a dot or a cluster, through the BIOS or directly as UseBios says.
void SetPixel(Word x, Word y, Word colour) {
  if (UseBios != 0) {
    BiosPlot(x, y, colour);
  } else {
    Plot(x, y, colour);
  }
}

constexpr int kDots = 2300;
constexpr int kClusters = 1500;
constexpr int kRandomColumns = 100;

}  // namespace

// The rising and falling variants step the 16-bit colour by one per square; only its low
// byte reaches the screen, so the colours seen run on modulo 256.

void GrowSquaresRising(Word cx, Word cy, Word count, Word colour) {
  Word c = colour;
  ForUp(0, count, [&](Word r) {
    Square(cx, cy, r, c);
    c = Plus(c, 1);
  });
}

void GrowSquaresFalling(Word cx, Word cy, Word count, Word colour) {
  Word c = colour;
  ForUp(0, count, [&](Word r) {
    Square(cx, cy, r, c);
    c = Minus(c, 1);
  });
}

void ShrinkSquaresRising(Word cx, Word cy, Word count, Word colour) {
  Word c = colour;
  ForDown(count, 0, [&](Word r) {
    Square(cx, cy, r, c);
    c = Plus(c, 1);
  });
}

void ShrinkSquaresFalling(Word cx, Word cy, Word count, Word colour) {
  Word c = colour;
  ForDown(count, 0, [&](Word r) {
    Square(cx, cy, r, c);
    c = Minus(c, 1);
  });
}

void ShrinkSquaresSolid(Word cx, Word cy, Word count, Word colour) {
  ForDown(count, 0, [&](Word r) { Square(cx, cy, r, colour); });
}

void SpeckleFill(Word x1, Word y1, Word x2, Word y2, Word colour) {
  platform::SeedRandom();  // from the clock, so that no two calls scatter alike

  const Word width = Plus(Minus(x2, x1), 1);
  const Word height = Plus(Minus(y2, y1), 1);
  for (int k = 0; k < kDots; ++k) {
    // The x is drawn before the y.
    const Word x = Plus(x1, platform::RandomBelow(width));
    const Word y = Plus(y1, platform::RandomBelow(height));
    SetPixel(x, y, colour);
  }

  // Cluster points lie in columns x1 + 2 to x2 - 1 and rows y1 + 1 to y2 - 1, so that the
  // whole cluster stays in the box.
  for (int k = 0; k < kClusters; ++k) {
    const Word px = Plus(Plus(x1, 2), platform::RandomBelow(Minus(Minus(x2, x1), 2)));
    const Word py = Plus(Plus(y1, 1), platform::RandomBelow(Minus(Minus(y2, y1), 1)));
    SetPixel(px, py, colour);
    SetPixel(Minus(px, 1), Minus(py, 1), colour);
    SetPixel(Minus(px, 2), Minus(py, 1), colour);
    SetPixel(Plus(px, 1), py, colour);
    SetPixel(Plus(px, 1), Minus(py, 1), colour);
    SetPixel(Plus(px, 1), Plus(py, 1), colour);
  }

  // deliberate: columns go through VLine, so the direct path leaves row y2 to the dots
  const Word h = Minus(y2, y1);
  for (int k = 0; k < kRandomColumns; ++k) {
    VLine(Plus(x1, platform::RandomBelow(width)), y1, h, colour);
  }
  FillBox(x1, y1, x2, y2, colour);  // every column x1 to x2, as VLine draws them
}

}  // namespace lumarc
