// The full 5x8 font and DrawString: DrawText's designed glyphs kept byte for byte, every
// other printable character given a glyph of its own in their style, and the text drawn
// at any pixel of any target, clipped, in the 5x8 font and in the BIOS's 8x8 characters
// found through interrupt 10h, AX=1130h.
#include <bit>
#include <set>
#include <string>
#include <string_view>

#include "lumarc/ext/font.h"
#include "platform/pc/video_data.h"
#include "target_fixture.h"

namespace lumarc_test {
namespace {

using lumarc::FullGlyphs;
using lumarc::Glyph;

constexpr Byte kInkColour = 0x2B;
const Glyph kBars{0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09};

const Glyph& Full(char c) { return FullGlyphs[static_cast<std::size_t>(static_cast<unsigned char>(c) - 0x20u)]; }

// DrawText's glyph of a letter, digit or at sign.
const Glyph& DrawTextGlyph(char c) {
  if (c >= 'a' && c <= 'z') return lumarc::LowerGlyphs[static_cast<std::size_t>(c - 'a')];
  if (c >= 'A' && c <= 'Z') return lumarc::UpperGlyphs[static_cast<std::size_t>(c - 'A')];
  if (c == '@') return lumarc::DigitGlyphs[10];
  return lumarc::DigitGlyphs[static_cast<std::size_t>(c - '0')];
}

bool Row(const Glyph& g, int row) { return g[static_cast<std::size_t>(row - 1)] != 0; }

TEST(FullFont, DrawTextsDesignedGlyphsAreKeptByteForByte) {
  int designed = 0;
  const std::string classes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@";
  for (char c : classes) {
    if (DrawTextGlyph(c) == kBars) continue;
    EXPECT_EQ(Full(c), DrawTextGlyph(c)) << "'" << c << "'";
    ++designed;
  }
  EXPECT_EQ(designed, 25);
}

TEST(FullFont, EveryOtherPrintableCharacterHasAGlyphOfItsOwnInTheirStyle) {
  std::set<Glyph> seen;
  for (int code = 0x20; code <= 0x7E; ++code) {
    const char c = static_cast<char>(code);
    const Glyph& g = Full(c);
    EXPECT_NE(g, kBars) << "'" << c << "'";
    EXPECT_TRUE(seen.insert(g).second) << "'" << c << "' looks like another character";
    if (c == ' ') {
      EXPECT_EQ(g, Glyph{}) << "the space";
      continue;
    }
    EXPECT_NE(g, Glyph{}) << "'" << c << "' is empty";
    const std::string classes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@";
    if (classes.find(c) != std::string::npos && DrawTextGlyph(c) != kBars) continue;  // designed
    for (Byte row : g) EXPECT_EQ(row & ~0x7Cu, 0u) << "'" << c << "' uses more than columns 2 to 6";
    // Capitals and digits stand on the baseline, row 7, from row 1; the small letters
    // without ascenders start at the x-height, row 3; only descenders reach row 8.
    const std::string_view descending = "gjpqy,;_";
    EXPECT_EQ(Row(g, 8), descending.find(c) != std::string_view::npos) << "'" << c << "' and row 8";
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      EXPECT_TRUE(Row(g, 1) && Row(g, 7)) << "'" << c << "'";
    }
    if (std::string_view("cgpqvxyz").find(c) != std::string_view::npos) {
      EXPECT_TRUE(!Row(g, 1) && !Row(g, 2) && Row(g, 3)) << "'" << c << "' and the x-height";
    }
  }
}

// The glyphs of `text` as DrawString places them: cell k's top-left at (x + advance k, y).
template <typename RowOf>
Dots Placed(int x, int y, std::string_view text, int advance, Byte colour, RowOf row_of) {
  Dots dots;
  for (std::size_t k = 0; k < text.size(); ++k) {
    for (int r = 0; r < 8; ++r) {
      const unsigned bits = row_of(static_cast<unsigned char>(text[k]), r);
      for (int c = 0; c < 8; ++c)
        if ((bits & (0x80u >> c)) != 0) dots.insert(Dot{x + advance * static_cast<int>(k) + c, y + r, colour});
    }
  }
  return OnTarget(dots);
}
Dots Placed5x8(int x, int y, std::string_view text, Byte colour) {
  return Placed(x, y, text, 7, colour, [](unsigned char c, int r) -> unsigned {
    return c >= 0x20 && c <= 0x7E ? FullGlyphs[c - 0x20u][static_cast<std::size_t>(r)] : 0u;
  });
}
Dots PlacedBios(int x, int y, std::string_view text, Byte colour) {
  return Placed(x, y, text, 8, colour, [](unsigned char c, int r) -> unsigned {
    return platform::kFont8x8[c][static_cast<std::size_t>(r)];
  });
}

using DrawStringTest = TargetTest;

TEST_P(DrawStringTest, TextLandsAtAnyPixelClippedAndReturnsThePenAfterIt) {
  struct Case {
    int x, y;
    std::string text;
    lumarc::Font font;
  };
  const Case cases[] = {
      {10, 20, "Hi, yo!", lumarc::Font::k5x8},
      {-3, -2, "AB", lumarc::Font::k5x8},
      {310, 195, "xyz", lumarc::Font::k5x8},
      {40, 60, std::string("\x01\x7F\xC8" "A", 4), lumarc::Font::k5x8},  // no glyphs, but their places
      {100, 50, "A\xDB\x01z", lumarc::Font::kBios8x8},
      {317, 197, "WW", lumarc::Font::kBios8x8},
      {-5, 100, "q", lumarc::Font::kBios8x8},
      {0, 0, "", lumarc::Font::k5x8},
  };
  for (const Case& c : cases) {
    const int after = lumarc::DrawString(target(), c.x, c.y, kInkColour, c.text, c.font);
    const int advance = c.font == lumarc::Font::k5x8 ? 7 : 8;
    EXPECT_EQ(after, c.x + advance * static_cast<int>(c.text.size())) << c.text;
    EXPECT_EQ(lumarc::TextWidth(c.text, c.font), advance * static_cast<int>(c.text.size()));
    const Dots want = c.font == lumarc::Font::k5x8 ? Placed5x8(c.x, c.y, c.text, kInkColour)
                                                   : PlacedBios(c.x, c.y, c.text, kInkColour);
    EXPECT_TRUE(Shows(want)) << "'" << c.text << "' at " << c.x << "," << c.y;
    Reset();
  }
}

TEST_P(DrawStringTest, TheBiosCharactersComeFromWhereTheFontServiceSaysTheyAre) {
  lumarc::DrawString(target(), 0, 0, kInkColour, "a\xE0", lumarc::Font::kBios8x8);
  std::set<Byte> asked;
  for (const platform::InterruptCall& call : machine().interrupt_log())
    if (call.in.ax == 0x1130) asked.insert(call.in.bh());
  EXPECT_EQ(asked, (std::set<Byte>{0x03, 0x04}));  // the 8x8 set's two halves
}

INSTANTIATE_TEST_SUITE_P(OnEachTarget, DrawStringTest,
                         ::testing::Values(On::kSurface, On::kScreenDirect, On::kScreenBios), OnName);

TEST_F(LumarcTest, TextOnTheScreenIsALoopStepAPixel) {
  lumarc::DrawString(lumarc::kScreen, 10, 10, 1, "Hi");
  std::uint64_t bits = 0;
  for (char c : std::string("Hi"))
    for (Byte row : Full(c)) bits += static_cast<unsigned>(std::popcount(row));
  EXPECT_EQ(DirectWrites(), bits);
}

}  // namespace
}  // namespace lumarc_test
