// Text: the 5x8 font's tables, DrawText's exact pixels and pen moves, and BiosWriteText's
// calls to the cursor and character services.
#include <map>
#include <string>

#include "lumarc_fixture.h"

namespace lumarc_test {
namespace {

using Picture = std::vector<std::string>;  // '#' a set pixel; row 0 and column 0 at (x+1, y+1)

// Lists the window offsets a picture should set, one per '#', row by row. Rows may differ in
// length or be empty, as each is walked to its own end. The casts keep the sums 16 bits wide: with
// x = 0xFFFB, column 4 gives 0xFFFB + 1 + 4 = 0x10000, which becomes 0, while column 2 gives
// 0xFFFE and goes to PixelOffset as it is.
Offsets FromPicture(Word x, Word y, const Picture& picture) {
  Offsets out;
  for (unsigned r = 0; r < picture.size(); ++r)
    for (unsigned c = 0; c < picture[r].size(); ++c)
      if (picture[r][c] == '#') {
        out.push_back(lumarc::PixelOffset(static_cast<Word>(x + 1 + c), static_cast<Word>(y + 1 + r)));
      }
  return out;
}

// ---------------------------------------------------------------- the glyph tables

TEST(GlyphTables, DesignedGlyphsHoldTheirBytesAndEveryOtherIsTwoBars) {
  using G = lumarc::Glyph;
  // One byte per glyph row, top row first, with bit 7 as the leftmost column: the first byte of
  // 'l', 0x30, is "..##....", as in kL below. The bytes are written out here rather than taken
  // from the library, so a glyph changed there has to be changed here as well.
  const std::map<char, G> designed{
      {'a', {0x00, 0x00, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00}},
      {'b', {0x40, 0x40, 0x40, 0x78, 0x44, 0x44, 0x78, 0x00}},
      {'e', {0x00, 0x00, 0x38, 0x44, 0x7C, 0x40, 0x3C, 0x00}},
      {'f', {0x0C, 0x10, 0x10, 0x38, 0x10, 0x10, 0x10, 0x00}},
      {'h', {0x40, 0x40, 0x40, 0x70, 0x48, 0x48, 0x48, 0x00}},
      {'i', {0x08, 0x00, 0x38, 0x08, 0x08, 0x08, 0x3C, 0x00}},
      {'l', {0x30, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}},
      {'m', {0x00, 0x00, 0x76, 0x4A, 0x4A, 0x42, 0x42, 0x00}},
      {'n', {0x00, 0x00, 0x7C, 0x42, 0x42, 0x42, 0x42, 0x00}},
      {'o', {0x00, 0x00, 0x38, 0x44, 0x44, 0x44, 0x38, 0x00}},
      {'r', {0x00, 0x00, 0x78, 0x64, 0x60, 0x60, 0x60, 0x00}},
      {'s', {0x00, 0x00, 0x3C, 0x40, 0x38, 0x04, 0x78, 0x00}},
      {'t', {0x00, 0x18, 0x3C, 0x18, 0x18, 0x18, 0x06, 0x00}},
      {'u', {0x00, 0x00, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}},
      {'w', {0x00, 0x00, 0x63, 0x63, 0x6B, 0x6B, 0x14, 0x00}},
      {'A', {0x18, 0x24, 0x66, 0x7E, 0x42, 0x42, 0x42, 0x00}},
      {'D', {0x70, 0x48, 0x44, 0x44, 0x44, 0x48, 0x70, 0x00}},
      {'F', {0x7E, 0x40, 0x40, 0x70, 0x40, 0x40, 0x40, 0x00}},
      {'J', {0x7E, 0x08, 0x08, 0x08, 0x08, 0x48, 0x30, 0x00}},
      {'S', {0x38, 0x40, 0x40, 0x30, 0x08, 0x08, 0x70, 0x00}},
      {'T', {0x7E, 0x5A, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},
      {'1', {0x10, 0x30, 0x50, 0x10, 0x10, 0x10, 0x7C, 0x00}},
      {'8', {0x38, 0x44, 0x44, 0x38, 0x44, 0x44, 0x38, 0x00}},
      {'9', {0x38, 0x44, 0x44, 0x3C, 0x08, 0x10, 0x60, 0x00}},
      {'@', {0x00, 0x42, 0x99, 0xA1, 0xA1, 0x99, 0x42, 0x00}},
  };
  // 0x09 is binary 00001001, the row "....#..#" of kBarsPicture.
  const G bars{0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09};
  // A character missing from the map is expected to be the bars, so a newly designed glyph fails
  // here until it gets an entry.
  auto check = [&](char ch, const G& glyph) {
    auto it = designed.find(ch);
    EXPECT_EQ(glyph, it == designed.end() ? bars : it->second) << "glyph of '" << ch << "'";
  };
  for (int i = 0; i < 26; ++i) check(static_cast<char>('a' + i), lumarc::LowerGlyphs[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 26; ++i) check(static_cast<char>('A' + i), lumarc::UpperGlyphs[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 10; ++i) check(static_cast<char>('0' + i), lumarc::DigitGlyphs[static_cast<std::size_t>(i)]);
  // The '@' has no table of its own: it sits behind the ten digits, at index 10.
  check('@', lumarc::DigitGlyphs[10]);
}

// ---------------------------------------------------------------- DrawText

const Picture kL{
    "..##....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "..###...",
};
// Eight equal rows, one for each 0x09 byte of the bars glyph.
const Picture kBarsPicture(8, "....#..#");
const Picture kAt{
    "........",
    ".#....#.",
    "#..##..#",
    "#.#....#",
    "#.#....#",
    "#..##..#",
    ".#....#.",
    "........",
};

// The picture of `picture` moved `dx` pixels right.
Picture Shifted(const Picture& picture, std::size_t dx) {
  // The dots go in front of each row, which makes it `dx` longer; an empty row becomes `dx` dots
  // and still draws nothing.
  Picture out;
  for (const std::string& row : picture) out.push_back(std::string(dx, '.') + row);
  return out;
}
// Two pictures drawn over each other.
Picture Over(const Picture& a, const Picture& b) {
  // The result is as tall as the taller picture and each row as wide as the wider of the two; a
  // row or column that one picture lacks counts as dots. A '#' in either picture wins, so the
  // order of the arguments does not matter. The bars over the bars moved by 7 give a row 15 wide,
  // set at columns 4, 7, 11 and 14.
  Picture out(std::max(a.size(), b.size()));
  for (std::size_t r = 0; r < out.size(); ++r) {
    const std::string ra = r < a.size() ? a[r] : "";
    const std::string rb = r < b.size() ? b[r] : "";
    out[r].assign(std::max(ra.size(), rb.size()), '.');
    for (std::size_t c = 0; c < out[r].size(); ++c)
      if ((c < ra.size() && ra[c] == '#') || (c < rb.size() && rb[c] == '#')) out[r][c] = '#';
  }
  return out;
}

struct TextCase {
  std::string name;
  std::string text;
  Word x, y;
  Picture picture;  // relative to (x + 1, y + 1)
};

// GoogleTest finds this by the argument's type and prints the case's name instead of a dump of its
// bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class DrawTextTest : public LumarcTest, public ::testing::WithParamInterface<TextCase> {};

// Neither 0 nor the colour drawn, so a glyph whose clear bits were written as 0 would show up as a
// difference.
constexpr Byte kBackground = 0x11;

TEST_P(DrawTextTest, SetsExactlyTheGlyphBitsAndLeavesTheRest) {
  const TextCase& c = GetParam();
  FillWindow(kBackground);
  lumarc::UseBios = 1;  // DrawText ignores it: always direct
  // The colour is wider than a byte on purpose: of 0x14B only the low byte, 0x4B, is expected in
  // the pixels.
  lumarc::DrawText(c.x, c.y, 0x14B, c.text);
  Image expected;
  expected.fill(kBackground);
  Paint(expected, FromPicture(c.x, c.y, c.picture), 0x4B);
  EXPECT_TRUE(WindowIs(expected));
  // With UseBios set to 1, a count of zero shows that the pixels did not go through the BIOS.
  EXPECT_EQ(InterruptCount(), 0u);
}

// The "l" after `ch` is a probe: it matches kL moved by 3 only if `ch` drew nothing and moved the
// pen by exactly 3. The braces in std::string{ch} make a one-character string even of '\0', so the
// Nul case really holds two characters.
TextCase PenMovesThree(std::string name, char ch) {
  return TextCase{std::move(name), std::string{ch} + "l", 40, 40, Shifted(kL, 3)};
}

// The expected shifts are sums of pen moves, 7 after a glyph and 3 after anything else. In "a b"
// the b stands at 7 + 3 = 10, and in "zZl" the l stands at 7 + 7 = 14. Where neighbouring cells
// share a column, Over merges the two pictures.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextTest,
    ::testing::Values(
        TextCase{"DesignedLowerL", "l", 40, 40, kL},
        TextCase{"DesignedUpperT", "T", 0, 0,
                 {".######.", ".#.##.#.", "...##...", "...##...", "...##...", "...##...", "...##..."}},
        TextCase{"DesignedDigit1", "1", 100, 100,
                 {"...#....", "..##....", ".#.#....", "...#....", "...#....", "...#....", ".#####.."}},
        TextCase{"BlankGlyphIsTwoBars", "c", 40, 40, kBarsPicture},
        TextCase{"BlankUpperAndDigit", "B0", 40, 40, Over(kBarsPicture, Shifted(kBarsPicture, 7))},
        TextCase{"LastLettersOfBothRanges", "zZl", 40, 40,
                 Over(Over(kBarsPicture, Shifted(kBarsPicture, 7)), Shifted(kL, 14))},
        TextCase{"AtSignIsGlyph11", "@", 40, 40, kAt},
        TextCase{"EmptyText", "", 40, 40, {}},
        TextCase{"SpaceAloneDrawsNothing", " ", 40, 40, {}},
        // After a glyph the pen moves 7: column 8 of one cell is column 1 of the next.
        TextCase{"GlyphMovesPenSeven", "cl", 40, 40, Over(kBarsPicture, Shifted(kL, 7))},
        TextCase{"AtSignMovesPenSeven", "@l", 40, 40, Over(kAt, Shifted(kL, 7))},
        TextCase{"ASpaceB", "a b", 40, 40,
                 Over({"", "", "..###...", ".....#..", "..####..", ".#...#..", "..####.."},
                      Shifted({".#......", ".#......", ".#......", ".####...", ".#...#..", ".#...#..",
                               ".####..."},
                              10))},
        // Every code outside the three classes draws nothing and moves the pen by 3.
        PenMovesThree("Space", ' '), PenMovesThree("Control01", '\x01'),
        PenMovesThree("Nul", '\0'), PenMovesThree("Slash2F", '/'), PenMovesThree("Colon3A", ':'),
        PenMovesThree("Question3F", '?'), PenMovesThree("Bracket5B", '['),
        PenMovesThree("Backquote60", '`'), PenMovesThree("Brace7B", '{'),
        PenMovesThree("Del7F", '\x7F'), PenMovesThree("High80", '\x80'),
        PenMovesThree("HighFF", '\xFF'),
        TextCase{"ThreeSpacesMoveNine", "   l", 40, 40, Shifted(kL, 9)},
        // Coordinates are 16-bit sums handed to Plot: with x = -5 the l's top row lands on
        // (318, 40) and (319, 40) and the rest at the start of the rows below.
        TextCase{"PenWrapsThroughPlot", "l", 0xFFFB, 40, kL}),
    [](const auto& p) { return p.param.name; });

// The limit is tried from both sides. After 255 spaces the l is character 256 and must not appear;
// after 254 it is character 255 and must. Its pen is then at 254 * 3 = 762, beyond the 320
// columns, and FromPicture carries that x into the offsets, so the l is expected on lower rows.
TEST_F(LumarcTest, DrawTextCountsOnlyTheFirst255Characters) {
  lumarc::DrawText(0, 10, 7, std::string(255, ' ') + "l");
  EXPECT_TRUE(WindowIs(Image{}));
  lumarc::DrawText(0, 10, 7, std::string(254, ' ') + "l");
  Image expected{};
  Paint(expected, FromPicture(254 * 3, 10, kL), 7);
  EXPECT_TRUE(WindowIs(expected));
}

// ---------------------------------------------------------------- BiosWriteText

TEST_F(LumarcTest, BiosWriteTextOfEmptyTextCallsNothing) {
  // Not even the cursor may be placed when there is no character to write.
  lumarc::BiosWriteText(3, 4, 15, 0, "");
  EXPECT_EQ(InterruptCount(), 0u);
}

// The log must hold pairs: entry 2k places the cursor (AH=02h) and entry 2k + 1 writes the
// character (AH=09h). The pairing is needed because service 09h leaves the cursor where it is.
// Three characters therefore make 6 calls.
TEST_F(LumarcTest, BiosWriteTextLocatesThenWritesEachCharacter) {
  for (Byte flag : {Byte{0}, Byte{1}}) {  // the same calls whatever UseBios holds
    // Starts the log anew, or the second round would find 12 calls instead of 6.
    Restart();
    lumarc::UseBios = flag;
    lumarc::BiosWriteText(7, 10, 0x2C, 3, "a@\xE9");
    const auto& log = machine().interrupt_log();
    ASSERT_EQ(log.size(), 6u);
    // Held as bytes, because 0xE9 in a signed char would be negative and never equal AL.
    const Byte chars[] = {'a', '@', 0xE9};
    for (unsigned k = 0; k < 3; ++k) {
      const platform::Registers& locate = log[2 * k].in;
      const platform::Registers& write = log[2 * k + 1].in;
      EXPECT_EQ(log[2 * k].number, 0x10);
      EXPECT_EQ(locate.ah(), 0x02);
      EXPECT_EQ(locate.bh(), 0);  // the cursor of page 0, whatever the page argument
      EXPECT_EQ(locate.dh(), 7);
      EXPECT_EQ(locate.dl(), 10 + k);
      EXPECT_EQ(log[2 * k + 1].number, 0x10);
      EXPECT_EQ(write.ah(), 0x09);
      EXPECT_EQ(write.al(), chars[k]);
      EXPECT_EQ(write.bl(), 0x2C);
      EXPECT_EQ(write.bh(), 3);
      // CX is the repeat count of service 09h: 1 writes a single cell.
      EXPECT_EQ(write.cx, 1);
    }
  }
}

// The cursor service takes the column in DL, a single byte. From 0x01FE the sums run 0x1FE, 0x1FF,
// 0x200, 0x201, and their low bytes are FE, FF, 00, 01: the text goes on at column 0 and the row
// is not checked here.
TEST_F(LumarcTest, BiosWriteTextColumnIsTheLowByteOfTheSum) {
  lumarc::BiosWriteText(0, 0x01FE, 1, 0, "wxyz");
  std::vector<Byte> columns;
  for (const auto& call : machine().interrupt_log())
    if (call.in.ah() == 0x02) columns.push_back(call.in.dl());
  EXPECT_EQ(columns, (std::vector<Byte>{0xFE, 0xFF, 0x00, 0x01}));
}

// Of 300 characters 255 are written, with two calls each: 510.
TEST_F(LumarcTest, BiosWriteTextCountsOnlyTheFirst255Characters) {
  lumarc::BiosWriteText(0, 0, 1, 0, std::string(300, 'x'));
  EXPECT_EQ(InterruptCount(), 2u * 255u);
}

TEST_F(LumarcTest, BiosWriteTextFillsWholeCellsOfOneCharacterRow) {
  // Row 7, columns 10 to 18: pixels 80 to 151 across, 56 to 63 down, background included.
  FillWindow(5);
  // Nine characters in 8x8 cells: the first starts at pixel 10 * 8 = 80, the last ends at 18 * 8 +
  // 7 = 151, and row 7 starts at 7 * 8 = 56.
  lumarc::BiosWriteText(7, 10, 15, 0, "Lumarc@89");
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool in_cells = x >= 80 && x <= 151 && y >= 56 && y <= 63;
      if (in_cells) {
        // The fill of 5 is neither ink nor cell background, so a pixel in a cell that was left
        // unwritten fails. ASSERT stops at the first wrong pixel instead of reporting thousands.
        ASSERT_TRUE(pixel(x, y) == 0 || pixel(x, y) == 15) << x << ", " << y;
      } else {
        ASSERT_EQ(pixel(x, y), 5) << x << ", " << y;
      }
    }
  // The loop above would also accept cells that are wholly 0, so each cell is counted for pixels
  // of 15.
  for (int cell = 10; cell <= 18; ++cell) {  // every character shows some ink in its own cell
    int ink = 0;
    for (int y = 56; y <= 63; ++y)
      for (int x = cell * 8; x < cell * 8 + 8; ++x) ink += pixel(x, y) == 15;
    EXPECT_GT(ink, 0) << "cell " << cell;
  }
}

}  // namespace
}  // namespace lumarc_test
