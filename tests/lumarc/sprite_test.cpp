// Sprites: a surface, or a part of it, copied onto every kind of target at any place,
// with a transparent colour and flips, clipped at every edge, against a reference that
// places the part's pixels one by one; a copy onto itself; and what the screen charges.
#include <cstdint>
#include <string>
#include <vector>

#include "lumarc/ext/buffer.h"
#include "lumarc/ext/sprite.h"
#include "target_fixture.h"

namespace lumarc_test {
namespace {

using lumarc::BlitOptions;
using lumarc::Surface;

// A 5x4 sprite with a hole of colour 0 in it; every other pixel a colour of its own.
Surface Sprite() {
  Surface sprite(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) sprite.at(x, y) = static_cast<Byte>(1 + x + 5 * y);
  sprite.at(1, 1) = 0;
  sprite.at(2, 1) = 0;
  sprite.at(3, 2) = 0;
  return sprite;
}

// Part column i and row j of the part at (sx, sy) land at (x + i, y + j), or flipped at
// (x + w - 1 - i, y + h - 1 - j); those outside the source, transparent, or off the
// target are not drawn.
Dots Reference(int x, int y, const Surface& source, int sx, int sy, int w, int h, const BlitOptions& o) {
  Dots dots;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (sx + i < 0 || sy + j < 0 || sx + i >= source.width() || sy + j >= source.height()) continue;
      const Byte pixel = source.at(sx + i, sy + j);
      if (o.transparent == pixel) continue;
      dots.insert(Dot{x + (o.flip_x ? w - 1 - i : i), y + (o.flip_y ? h - 1 - j : j), pixel});
    }
  }
  return OnTarget(dots);
}

using SpriteTest = TargetTest;

TEST_P(SpriteTest, AFlippedSpriteIsItsMirrorImage) {
  Surface sprite(3, 2);
  const Byte a = 1, b = 2, c = 3, d = 4, e = 5;
  sprite.at(0, 0) = a;
  sprite.at(1, 0) = b;
  sprite.at(0, 1) = c;
  sprite.at(1, 1) = d;
  sprite.at(2, 1) = e;  // "ab." over "cde", the dot transparent
  lumarc::Blit(target(), 10, 10, sprite, {.transparent = 0, .flip_x = true});
  EXPECT_TRUE(Shows({{11, 10, b}, {12, 10, a}, {10, 11, e}, {11, 11, d}, {12, 11, c}}));  // ".ba" over "edc"
  Reset();
  lumarc::Blit(target(), 10, 10, sprite, {.transparent = 0, .flip_y = true});
  EXPECT_TRUE(Shows({{10, 10, c}, {11, 10, d}, {12, 10, e}, {10, 11, a}, {11, 11, b}}));  // "cde" over "ab."
}

TEST_P(SpriteTest, CopiesWithTransparencyFlipsAndPartsClipAtEveryEdge) {
  const Surface sprite = Sprite();
  struct Part {
    int sx, sy, w, h;
  };
  const Part whole{0, 0, 5, 4};
  const Part parts[] = {whole, {1, 1, 3, 2}, {-2, -1, 9, 7}, {3, 2, 5, 5}, {0, 0, 0, 4}, {2, 2, -1, 1}, {5, 0, 2, 2}};
  const std::pair<int, int> places[] = {{10, 20}, {-2, -1}, {-4, 50}, {317, 10}, {100, 197}, {318, 198}, {-3, 198},
                                        {316, -3}, {320, 0}, {-9, -9}, {-1000, 5}};
  for (const Part& part : parts) {
    for (auto [x, y] : places) {
      for (int transparent : {lumarc::kOpaque, 0, 7}) {
        for (int flips = 0; flips < 4; ++flips) {
          const BlitOptions options{transparent, (flips & 1) != 0, (flips & 2) != 0};
          lumarc::BlitPart(target(), x, y, sprite, part.sx, part.sy, part.w, part.h, options);
          EXPECT_TRUE(Shows(Reference(x, y, sprite, part.sx, part.sy, part.w, part.h, options)))
              << "part " << part.sx << "," << part.sy << " " << part.w << "x" << part.h << " at " << x << "," << y
              << ", transparent " << transparent << ", flips " << flips;
          Reset();
        }
      }
    }
  }
  lumarc::Blit(target(), 3, 4, sprite);
  EXPECT_TRUE(Shows(Reference(3, 4, sprite, whole.sx, whole.sy, whole.w, whole.h, {})));
}

TEST_P(SpriteTest, ABufferCoversTheTarget) {
  lumarc::Buffer buffer;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) buffer.at(x, y) = static_cast<Byte>(x ^ y);
  lumarc::Blit(target(), 0, 0, buffer);
  EXPECT_TRUE(Shows(Reference(0, 0, buffer, 0, 0, 320, 200, {})));
}

INSTANTIATE_TEST_SUITE_P(OnEachTarget, SpriteTest,
                         ::testing::Values(On::kSurface, On::kScreenDirect, On::kScreenBios), OnName);

TEST(SpriteOntoItself, TakesThePixelsAsTheyWereBefore) {
  Surface strip(6, 1);
  for (int x = 0; x < 6; ++x) strip.at(x, 0) = static_cast<Byte>(x + 1);
  lumarc::BlitPart(strip, 1, 0, strip, 0, 0, 4, 1);
  EXPECT_EQ(std::vector<Byte>(strip.data(), strip.data() + 6), (std::vector<Byte>{1, 1, 2, 3, 4, 6}));
  lumarc::BlitPart(strip, 0, 0, strip, 0, 0, 6, 1, {.flip_x = true});
  EXPECT_EQ(std::vector<Byte>(strip.data(), strip.data() + 6), (std::vector<Byte>{6, 4, 3, 2, 1, 1}));
}

TEST_F(LumarcTest, OnTheScreenEachRowOfACopyIsABlockMove) {
  const Surface sprite = Sprite();
  lumarc::Blit(lumarc::kScreen, 10, 10, sprite);
  EXPECT_EQ(DirectWrites(), 20 * kBlockNs);
  Restart();
  // Transparent and flipped copies too: the row is read and written over the bus as a whole.
  lumarc::Blit(lumarc::kScreen, 318, 10, sprite, {.transparent = 0, .flip_x = true});
  EXPECT_EQ(DirectWrites(), 2 * 4 * kBlockNs);
}

}  // namespace
}  // namespace lumarc_test
