// Surfaces, and the extension's drawing on every kind of target: small pictures drawn by
// hand for each operation, one-pixel and empty shapes, clipping at every edge and corner,
// lines in every octant and ellipses of all sizes against references computed from their
// definitions, and what the screen's direct path charges.
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lumarc/ext/buffer.h"
#include "lumarc/ext/draw.h"
#include "target_fixture.h"

namespace lumarc_test {
namespace {

using lumarc::Surface;
// The line reference multiplies two distances that can each reach 2^32 - 1, so 2 * i * dm needs
// about 65 bits and would overflow std::int64_t. __extension__ keeps a pedantic compile quiet
// about the non-standard type.
__extension__ using Wide = __int128;

constexpr Byte kInk = 0x2B;

// --- surfaces

TEST(Surface, HoldsItsPixelsRowByRow) {
  Surface surface(3, 2, 7);
  EXPECT_EQ(surface.width(), 3);
  EXPECT_EQ(surface.height(), 2);
  EXPECT_FALSE(surface.fixed_size());
  // at() takes the column first, while data() is row-major: (2, 1) in a surface 3 wide is index 1
  // * 3 + 2 = 5, the last of its six bytes. A surface of equal sides would not show up a swapped x
  // and y so plainly.
  surface.at(2, 1) = 9;
  EXPECT_EQ(surface.data()[1 * 3 + 2], 9);
  EXPECT_EQ(surface.at(0, 0), 7);
  EXPECT_EQ(Surface().width(), 0);
  // Both limits are inclusive: a side of kMaxSide and a side of 0 are accepted, and the loop below
  // takes each side one step beyond them, to -1 and to kMaxSide + 1.
  EXPECT_NO_THROW(Surface(Surface::kMaxSide, 1));
  EXPECT_NO_THROW(Surface(0, 5));
  for (auto [w, h] : {std::pair{-1, 1}, {1, -1}, {Surface::kMaxSide + 1, 1}, {1, Surface::kMaxSide + 1}})
    EXPECT_THROW(Surface(w, h), std::invalid_argument) << w << "x" << h;
}

TEST(Surface, CopiesAreDeepAndAMoveLeavesTheSourceEmpty) {
  Surface a(4, 4, 1);
  Surface b = a;
  b.at(0, 0) = 2;
  EXPECT_EQ(a.at(0, 0), 1);
  Surface c = std::move(b);
  EXPECT_EQ(c.at(0, 0), 2);
  EXPECT_EQ(b.width(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(b.height(), 0);
  // Assignment to a plain surface takes over the source's size, here 4x4 becoming 9x2; a buffer
  // refuses this in the next test.
  a = Surface(9, 2);
  EXPECT_EQ(a.width(), 9);
}

TEST(Surface, ABufferKeepsTheScreensSizeForGood) {
  lumarc::Buffer buffer;
  EXPECT_EQ(buffer.width(), 320);
  EXPECT_EQ(buffer.height(), 200);
  EXPECT_TRUE(buffer.fixed_size());
  buffer.at(319, 199) = 5;
  // Assigning through a Surface reference goes to the base's assignment, where the compiler cannot
  // tell that the object is a buffer. The size rule therefore has to be kept at run time, by
  // fixed_size().
  Surface& surface = buffer;
  EXPECT_THROW(surface = Surface(10, 10), std::invalid_argument);
  Surface small(10, 10);
  EXPECT_THROW(surface = std::move(small), std::invalid_argument);
  // A refused assignment must leave its destination untouched, both the size and the pixel set
  // before it.
  EXPECT_EQ(buffer.width(), 320);
  EXPECT_EQ(buffer.at(319, 199), 5);
  // A source of exactly 320x200 is accepted, and its pixels replace the buffer's.
  surface = Surface(320, 200, 3);
  EXPECT_EQ(buffer.at(319, 199), 3);

  // A copy of a buffer as a surface is a surface like any other; a move from a buffer
  // leaves it whole.
  Surface copy = buffer;
  EXPECT_FALSE(copy.fixed_size());
  copy = Surface(1, 1);
  // Moving out normally empties the source, as the test above shows, but a buffer may not shrink
  // to 0x0. The move has to hand over the pixels and still leave the buffer with its size and
  // contents.
  Surface moved = std::move(surface);
  EXPECT_EQ(moved.at(0, 0), 3);
  EXPECT_EQ(buffer.width(), 320);
  EXPECT_EQ(buffer.at(0, 0), 3);
  lumarc::Buffer second = buffer;
  EXPECT_TRUE(second.fixed_size());
  EXPECT_TRUE(second == buffer);
  EXPECT_THROW(lumarc::Buffer{Surface(2, 2)}, std::invalid_argument);
}

// --- references from the definitions

// Rect of pixels x..x+w-1 by y..y+h-1.
Dots Box(int x, int y, int w, int h, Byte colour) {
  // A width or height of zero or less runs no iteration and gives the empty picture.
  Dots dots;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) dots.insert(Dot{i, j, colour});
  return dots;
}

// The line's pixels on the 320x200 target: for each major coordinate on the target, the
// step i = m - m0 of the line ordered along its major axis, and its minor coordinate
// n0 + sn * floor((2 i dm + dM) / (2 dM)), the nearest, a tie going to the far end.
Dots ReferenceLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Byte colour) {
  // The major axis is the one with the longer span. The comparison is strict, so an exact diagonal
  // counts as not steep and is stepped along x. The 64-bit parameters keep the differences from
  // overflowing for ends at INT_MIN and INT_MAX.
  const bool steep = (y2 > y1 ? y2 - y1 : y1 - y2) > (x2 > x1 ? x2 - x1 : x1 - x2);
  std::int64_t m0 = steep ? y1 : x1, n0 = steep ? x1 : y1, m1 = steep ? y2 : x2, n1 = steep ? x2 : y2;
  // Ordering the ends by their major coordinate makes the result the same whichever end is given
  // first. The minor coordinates must be swapped along with them, or the line would be mirrored.
  if (m1 < m0) {
    std::swap(m0, m1);
    std::swap(n0, n1);
  }
  const Wide dM = m1 - m0, dm = n1 > n0 ? n1 - n0 : n0 - n1;
  // The direction is kept apart from the distance dm so that the division below works on numbers
  // that are not negative, where C++'s truncation is the same as floor.
  const int sn = n1 < n0 ? -1 : 1;
  Dots dots;
  // Stepping over the target's coordinates, not the line's, bounds the work at 320 steps even for
  // a line four thousand million pixels long.
  for (std::int64_t m = 0; m < (steep ? 200 : 320); ++m) {
    const Wide i = m - m0;
    if (i < 0 || i > dM) continue;
    // A line of one point has dM = 0 and would divide by zero. From (10, 10) to (14, 12), dM = 4
    // and dm = 2: the steps 0 to 4 give 4/8, 8/8, 12/8, 16/8 and 20/8, floored to 0, 1, 1, 2, 2,
    // which is the picture of LineShallow below. Steps 1 and 3 are ties and round towards the far
    // end.
    const Wide f = dM == 0 ? 0 : (2 * i * dm + dM) / (2 * dM);
    const Wide n = n0 + sn * f;
    if (n < 0 || n >= (steep ? 320 : 200)) continue;
    dots.insert(steep ? Dot{static_cast<int>(n), static_cast<int>(m), colour} : Dot{static_cast<int>(m), static_cast<int>(n), colour});
  }
  return dots;
}

// The pixels whose centres lie in the ellipse of radii rx + 1/2 and ry + 1/2 about
// (cx, cy): 4 x^2 B^2 + 4 y^2 A^2 <= A^2 B^2 with A = 2rx + 1, B = 2ry + 1.
bool InEllipse(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, std::int64_t rx, std::int64_t ry) {
  const Wide a = 2 * rx + 1, b = 2 * ry + 1, dx = x - cx, dy = y - cy;
  // This is x^2 / (A/2)^2 + y^2 / (B/2)^2 <= 1 multiplied out, so that no rounding enters. For
  // both radii 2, A = B = 5 and the bound is 625: the offset (2, 1) gives 400 + 100 and is inside,
  // (2, 2) gives 400 + 400 and is outside, which takes the corners off the disc.
  return 4 * dx * dx * b * b + 4 * dy * dy * a * a <= a * a * b * b;
}
// The filled ellipse on the target, or its outline: the filled pixels with a side outside it.
Dots ReferenceEllipse(int cx, int cy, int rx, int ry, bool outline, Byte colour) {
  Dots dots;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (!InEllipse(x, y, cx, cy, rx, ry)) continue;
      // The neighbours are tested against the ellipse itself even where they lie off the target. A
      // shape cut by the screen's edge thus gets no outline along the cut.
      const bool edge = !InEllipse(x - 1, y, cx, cy, rx, ry) || !InEllipse(x + 1, y, cx, cy, rx, ry) ||
                        !InEllipse(x, y - 1, cx, cy, rx, ry) || !InEllipse(x, y + 1, cx, cy, rx, ry);
      if (!outline || edge) dots.insert(Dot{x, y, colour});
    }
  }
  return dots;
}

// --- each operation, by hand

struct Case {
  std::string name;
  std::function<void(lumarc::Target)> draw;
  // The whole expected picture, already clipped to the target; an empty set means that the calls
  // must draw nothing.
  Dots drawn;
};

using DrawTest = TargetTest;

TEST_P(DrawTest, EachOperationDrawsItsPictureClippedToTheTarget) {
  using lumarc::Target;
  const std::vector<std::string> disc2 = {".###.", "#####", "#####", "#####", ".###."};
  // For radius 5 the rule comes to x^2 + y^2 <= 30.25, so the filled rows reach 5 at heights 0 to
  // 2, then 4, 3 and 2 at heights 3, 4 and 5. The ring is what remains of them with the inside
  // taken out.
  const std::vector<std::string> ring5 = {
      "...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#", "#.........#",
      "#.........#", "#.........#", ".#.......#.", "..#.....#..", "...#####...",
  };
  const std::vector<Case> cases = {
      {"PutPixel", [](Target t) { lumarc::PutPixel(t, 5, 7, kInk); }, {{5, 7, kInk}}},
      {"PutPixelOffEachEdge",
       [](Target t) {
         // The last pair would overflow an offset worked out as y * 320 + x in int, so the bounds
         // have to be checked first.
         for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {INT_MIN, INT_MAX}}) lumarc::PutPixel(t, x, y, kInk);
       },
       {}},
      {"HLine", [](Target t) { lumarc::DrawHLine(t, 10, 20, 5, kInk); }, Box(10, 20, 5, 1, kInk)},
      {"HLineClippedLeftAndRight",
       [](Target t) {
         // Pixels -3 to 1 are asked for and 0 and 1 remain: clipping on the left has to shorten
         // the run as well as move its start.
         lumarc::DrawHLine(t, -3, 0, 5, kInk);
         lumarc::DrawHLine(t, 318, 199, 10, kInk);
         lumarc::DrawHLine(t, -10, 5, INT_MAX, kInk);
       },
       [] {
         Dots d = Box(0, 0, 2, 1, kInk);
         d.merge(Box(318, 199, 2, 1, kInk));
         d.merge(Box(0, 5, 320, 1, kInk));
         return d;
       }()},
      {"HLineEmptyOrOffTheTarget",
       [](Target t) {
         lumarc::DrawHLine(t, 10, 10, 0, kInk);
         lumarc::DrawHLine(t, 10, 10, -4, kInk);
         lumarc::DrawHLine(t, 0, 200, 10, kInk);
         lumarc::DrawHLine(t, 0, -1, 10, kInk);
         lumarc::DrawHLine(t, INT_MIN, 3, INT_MAX, kInk);  // ends at -2
         lumarc::DrawHLine(t, 320, 3, 5, kInk);
       },
       {}},
      {"VLine", [](Target t) { lumarc::DrawVLine(t, 3, 4, 6, kInk); }, Box(3, 4, 1, 6, kInk)},
      {"VLineClippedTopAndBottom",
       [](Target t) {
         // Rows -3 to 1 leave two pixels and rows 197 to 206 leave three; the last two calls, of
         // no length and off the left edge, add nothing.
         lumarc::DrawVLine(t, 0, -3, 5, kInk);
         lumarc::DrawVLine(t, 319, 197, 10, kInk);
         lumarc::DrawVLine(t, 7, 0, 0, kInk);
         lumarc::DrawVLine(t, -1, 0, 10, kInk);
       },
       [] {
         Dots d = Box(0, 0, 1, 2, kInk);
         d.merge(Box(319, 197, 1, 3, kInk));
         return d;
       }()},
      {"Rect", [](Target t) { lumarc::DrawRect(t, 10, 10, 5, 4, kInk); },
       Art(10, 10, {"#####", "#...#", "#...#", "#####"}, kInk)},
      {"RectsOfOnePixelOneRowOneColumn",
       [](Target t) {
         // Where a side is 1, opposite edges fall on the same pixels, and the 2x2 rectangle has no
         // inside. A side of zero or less draws nothing.
         lumarc::DrawRect(t, 1, 1, 1, 1, kInk);
         lumarc::DrawRect(t, 3, 1, 3, 1, kInk);
         lumarc::DrawRect(t, 7, 1, 1, 3, kInk);
         lumarc::DrawRect(t, 9, 1, 2, 2, kInk);
         lumarc::DrawRect(t, 20, 20, 0, 5, kInk);
         lumarc::DrawRect(t, 20, 20, 5, -1, kInk);
       },
       Art(1, 1, {"#.###.#.##", "......#.##", "......#..."}, kInk)},
      {"RectClippedAtEachCorner",
       [](Target t) {
         // The rectangle spans -2 to 2 both ways, so only its right and bottom edges reach the
         // target. Clipping the rectangle first and then outlining the rest would wrongly draw
         // lines along the screen's border.
         lumarc::DrawRect(t, -2, -2, 5, 5, kInk);
         lumarc::DrawRect(t, 317, -2, 5, 5, kInk);
         lumarc::DrawRect(t, -2, 197, 5, 5, kInk);
         lumarc::DrawRect(t, 317, 197, 5, 5, kInk);
       },
       [] {
         Dots d = Art(0, 0, {"..#", "..#", "###"}, kInk);
         d.merge(Art(317, 0, {"#..", "#..", "###"}, kInk));
         d.merge(Art(0, 197, {"###", "..#", "..#"}, kInk));
         d.merge(Art(317, 197, {"###", "#..", "#.."}, kInk));
         return d;
       }()},
      {"FillRect", [](Target t) { lumarc::FillRect(t, 10, 10, 3, 2, kInk); }, Box(10, 10, 3, 2, kInk)},
      {"FillRectClippedAtEachCornerAndEmpty",
       [](Target t) {
         lumarc::FillRect(t, -5, -5, 8, 7, kInk);
         lumarc::FillRect(t, 318, 198, 10, 10, kInk);
         lumarc::FillRect(t, 100, 100, 0, 10, kInk);
         lumarc::FillRect(t, 100, 100, 10, 0, kInk);
         // INT_MIN + INT_MAX is -1, so this rectangle ends before the target begins, although its
         // size is the largest an int can hold.
         lumarc::FillRect(t, INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk);
       },
       [] {
         Dots d = Box(0, 0, 3, 2, kInk);
         d.merge(Box(318, 198, 2, 2, kInk));
         return d;
       }()},
      {"FillRectOverTheWholeTarget", [](Target t) { lumarc::FillRect(t, -1'000'000, -1'000'000, 2'000'000, 2'000'000, kInk); },
       Box(0, 0, 320, 200, kInk)},
      {"Clear", [](Target t) { lumarc::Clear(t, kInk); }, Box(0, 0, 320, 200, kInk)},
      {"LineShallow", [](Target t) { lumarc::DrawLine(t, 10, 10, 14, 12, kInk); },
       Art(10, 10, {"#....", ".##..", "...##"}, kInk)},
      {"LineShallowTheOtherWay", [](Target t) { lumarc::DrawLine(t, 14, 12, 10, 10, kInk); },
       Art(10, 10, {"#....", ".##..", "...##"}, kInk)},
      {"LineSteep", [](Target t) { lumarc::DrawLine(t, 10, 10, 12, 14, kInk); },
       Art(10, 10, {"#..", ".#.", ".#.", "..#", "..#"}, kInk)},
      {"LineRisingLeft", [](Target t) { lumarc::DrawLine(t, 14, 10, 10, 12, kInk); },
       Art(10, 10, {"...##", ".##..", "#...."}, kInk)},
      {"LineOfOnePixelAndDiagonal",
       [](Target t) {
         lumarc::DrawLine(t, 5, 5, 5, 5, kInk);
         lumarc::DrawLine(t, 10, 0, 13, 3, kInk);
       },
       [] {
         Dots d = Art(10, 0, {"#...", ".#..", "..#.", "...#"}, kInk);
         d.insert(Dot{5, 5, kInk});
         return d;
       }()},
      {"FillCircles",
       [](Target t) {
         lumarc::FillCircle(t, 2, 2, 0, kInk);
         // Radius 1 is a full 3x3 square: the bound is 1.5^2 = 2.25 and a corner lies at 1 + 1 =
         // 2. Radius 0 leaves the centre pixel alone.
         lumarc::FillCircle(t, 6, 2, 1, kInk);
         lumarc::FillCircle(t, 12, 2, 2, kInk);
       },
       [&disc2] {
         Dots d = Art(2, 2, {"#"}, kInk);
         d.merge(Art(5, 1, {"###", "###", "###"}, kInk));
         d.merge(Art(10, 0, disc2, kInk));
         return d;
       }()},
      {"DrawCircles",
       [](Target t) {
         lumarc::DrawCircle(t, 2, 2, 0, kInk);
         lumarc::DrawCircle(t, 6, 2, 1, kInk);
         lumarc::DrawCircle(t, 12, 2, 2, kInk);
         lumarc::DrawCircle(t, 25, 5, 5, kInk);
       },
       [&ring5] {
         Dots d = Art(2, 2, {"#"}, kInk);
         d.merge(Art(5, 1, {"###", "#.#", "###"}, kInk));
         d.merge(Art(10, 0, {".###.", "#...#", "#...#", "#...#", ".###."}, kInk));
         d.merge(Art(20, 0, ring5, kInk));
         return d;
       }()},
      {"Ellipses",
       [](Target t) {
         lumarc::FillEllipse(t, 4, 2, 4, 2, kInk);
         lumarc::DrawEllipse(t, 14, 2, 4, 2, kInk);
         lumarc::FillEllipse(t, 21, 3, 0, 3, kInk);
         lumarc::DrawEllipse(t, 26, 1, 3, 0, kInk);
       },
       [] {
         Dots d = Art(0, 0, {"..#####..", "#########", "#########", "#########", "..#####.."}, kInk);
         // The second row has two pixels at each end because the row above it is only five wide:
         // at offset (3, 1) the pixel's vertical neighbour (3, 2) is outside, which makes it part
         // of the outline.
         d.merge(Art(10, 0, {"..#####..", "##.....##", "#.......#", "##.....##", "..#####.."}, kInk));
         d.merge(Box(21, 0, 1, 7, kInk));
         d.merge(Box(23, 1, 7, 1, kInk));
         return d;
       }()},
      {"EllipsesOfNoRadiusOrTooLarge",
       [](Target t) {
         // One negative radius is enough for nothing to be drawn, whatever the other is.
         lumarc::FillEllipse(t, 50, 50, -1, 3, kInk);
         lumarc::DrawEllipse(t, 50, 50, 3, -1, kInk);
         lumarc::FillCircle(t, 50, 50, lumarc::kMaxRadius + 1, kInk);
         lumarc::DrawCircle(t, 50, 50, INT_MIN, kInk);
       },
       {}},
      {"TheLargestCircleCoversTheTarget", [](Target t) { lumarc::FillCircle(t, 160, 100, lumarc::kMaxRadius, kInk); },
       Box(0, 0, 320, 200, kInk)},
  };
  for (const Case& c : cases) {
    c.draw(target());
    EXPECT_TRUE(Shows(c.drawn)) << c.name;
    // The cases share one target, so what one drew must be gone before the next is compared.
    Reset();
  }
}

TEST_P(DrawTest, LinesInEveryOctantAndClippedAtEveryEdgeAreTheNearestPixels) {
  struct Ends {
    int x1, y1, x2, y2;
  };
  std::vector<Ends> lines;
  // From the middle to every octant, the axes and the diagonals.
  for (auto [dx, dy] : {std::pair{40, 15}, {15, 40}, {-15, 40}, {-40, 15}, {-40, -15}, {-15, -40}, {15, -40},
                        {40, -15}, {40, 0}, {0, 40}, {-40, 0}, {0, -40}, {30, 30}, {-30, 30}, {-30, -30}, {30, -30},
                        {7, 2}, {2, 7}, {33, 11}})
    lines.push_back({160, 100, 160 + dx, 100 + dy});
  // Across each edge and corner, and from far away through the whole target.
  lines.insert(lines.end(), {{-50, 20, 30, 60},      {300, -40, 330, 150},    {10, 190, 40, 260},
                             {-20, -10, 25, 30},     {340, 220, 280, 160},    {-100, 199, 400, 199},
                             {319, -100, 319, 300},  {-1000, -500, 1000, 700}, {-30000, 17, 30000, 190},
                             {INT_MIN, 5, INT_MAX, 7}, {3, INT_MIN, 200, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                             {-5, -5, -1, -1},       {320, 0, 400, 199},      {-10, 250, 330, 210},
                             // Where the edge falls exactly half-way between two pixels.
                             {0, 195, 12, 201}, {0, -5, 12, 1}, {195, 0, 201, 12}, {12, 201, 0, 195}});
  // And many short ones about the edges, from a fixed sequence.
  std::uint32_t seed = 12345;
  auto next = [&seed](int low, int high) {
    // The unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on every
    // run.
    seed = seed * 1664525u + 1013904223u;
    // Both ends of the range are included: next(-30, 30) picks among 61 values. The shift drops
    // the lowest bits, which repeat after short periods in a generator of this kind.
    return low + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(high - low + 1));
  };
  for (int n = 0; n < 300; ++n) {
    const int x = next(0, 1) != 0 ? next(-20, 20) : next(300, 340), y = next(-20, 220);
    // Initialisers in braces are evaluated from left to right, so the x offset is drawn before the
    // y offset on any compiler. Plain function arguments would leave that order open and could
    // change the lines.
    lines.push_back({x, y, x + next(-30, 30), y + next(-30, 30)});
  }
  for (const Ends& l : lines) {
    // Of the half-way lines, (0, 195) to (12, 201) passes x = 9 at exactly 199.5. The tie rounds
    // to 200, off the target, so the last pixel shown is (8, 199); a clipper that takes the
    // crossing to be at 199 exactly would stop elsewhere.
    const Dots want = ReferenceLine(l.x1, l.y1, l.x2, l.y2, kInk);
    lumarc::DrawLine(target(), l.x1, l.y1, l.x2, l.y2, kInk);
    EXPECT_TRUE(Shows(want)) << "(" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2 << ")";
    Reset();
    // The same reference serves for the reversed line: swapping the ends must not change a pixel,
    // ties included.
    lumarc::DrawLine(target(), l.x2, l.y2, l.x1, l.y1, kInk);
    EXPECT_TRUE(Shows(want)) << "(" << l.x2 << ", " << l.y2 << ") to (" << l.x1 << ", " << l.y1 << ")";
    Reset();
  }
}

TEST_P(DrawTest, EllipsesOfEverySizeAndClippedAtEveryCornerFollowTheirDefinition) {
  struct Ellipse {
    int cx, cy, rx, ry;
  };
  // Centres far off the target check that a small visible part of a huge shape is still exact:
  // centre -30000 with radius 30100 reaches just to column 100, and centre -32000 with radius
  // 32099 to row 99.
  const Ellipse ellipses[] = {
      {160, 100, 0, 0},   {160, 100, 1, 0},  {160, 100, 0, 1},    {160, 100, 7, 7},      {160, 100, 60, 25},
      {160, 100, 13, 80}, {0, 0, 20, 15},    {319, 0, 9, 30},     {0, 199, 40, 4},       {319, 199, 25, 25},
      {-10, 100, 30, 20}, {160, 230, 50, 40}, {160, 100, 200, 150}, {-30000, 100, 30100, 200},
      {160, -32000, 150, 32099},
  };
  for (const Ellipse& e : ellipses) {
    for (bool outline : {false, true}) {
      (outline ? lumarc::DrawEllipse : lumarc::FillEllipse)(target(), e.cx, e.cy, e.rx, e.ry, kInk);
      EXPECT_TRUE(Shows(ReferenceEllipse(e.cx, e.cy, e.rx, e.ry, outline, kInk)))
          << (outline ? "outline " : "filled ") << e.cx << "," << e.cy << " radii " << e.rx << "," << e.ry;
      Reset();
    }
  }
}

TEST_P(DrawTest, GetPixelReadsTheTargetAndZeroOffIt) {
  lumarc::PutPixel(target(), 319, 199, 0x42);
  // Restarting between the write and the reads keeps the write's own interrupts out of the count
  // below; the pixel has to survive it.
  Restart();
  EXPECT_EQ(lumarc::GetPixel(target(), 319, 199), 0x42);
  EXPECT_EQ(lumarc::GetPixel(target(), 0, 0), kBackground);
  // These four points lie one step beyond each edge. They must give 0 without asking the BIOS,
  // since the count below allows for the two reads on the screen only.
  for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, -1}, {0, 200}}) EXPECT_EQ(lumarc::GetPixel(target(), x, y), 0);
  // On the BIOS path the reads are the BIOS's: service 0Dh, for the pixels on the screen.
  const std::size_t reads = GetParam() == On::kScreenBios ? 2 : 0;
  EXPECT_EQ(InterruptCount(), reads);
  for (const platform::InterruptCall& call : machine().interrupt_log()) EXPECT_EQ(call.in.ah(), 0x0D);
}

// The same expected pictures are checked on all three targets, so a difference between the drawing
// paths fails on the target where it occurs.
INSTANTIATE_TEST_SUITE_P(OnEachTarget, DrawTest,
                         ::testing::Values(On::kSurface, On::kScreenDirect, On::kScreenBios), OnName);

// --- what the screen's direct path charges

TEST_F(LumarcTest, OnTheScreenRunsAlongARowAreBlockMovesAndOtherPixelsLoopSteps) {
  struct Charge {
    std::string name;
    std::function<void()> draw;
    std::uint64_t block_bytes;
    std::uint64_t steps;
  };
  using lumarc::kScreen;
  // The 10x5 rectangle has two rows of 10 as block moves and 2 * 3 side pixels as steps, its
  // corners belonging to the rows. The circle's outline is 3 + 2 + 2 + 2 + 3 = 12 pixels, all
  // charged as runs, and the filled one 3 + 5 + 5 + 5 + 3 = 21. DrawLine is charged by the pixel,
  // both ends included, even when it is horizontal, unlike DrawHLine. Clipped pixels cost nothing:
  // 5 * 5 = 25 remain of the fill at (315, 195).
  const Charge charges[] = {
      {"PutPixel", [] { lumarc::PutPixel(kScreen, 3, 3, 1); }, 0, 1},
      {"HLine", [] { lumarc::DrawHLine(kScreen, 3, 3, 7, 1); }, 7, 0},
      {"VLine", [] { lumarc::DrawVLine(kScreen, 3, 3, 7, 1); }, 0, 7},
      {"Line", [] { lumarc::DrawLine(kScreen, 0, 0, 10, 4, 1); }, 0, 11},
      {"HorizontalLine", [] { lumarc::DrawLine(kScreen, 0, 0, 10, 0, 1); }, 0, 11},
      {"Rect", [] { lumarc::DrawRect(kScreen, 10, 10, 10, 5, 1); }, 20, 6},
      {"FillRect", [] { lumarc::FillRect(kScreen, 10, 10, 10, 5, 1); }, 50, 0},
      {"FillRectClipped", [] { lumarc::FillRect(kScreen, 315, 195, 10, 10, 1); }, 25, 0},
      {"Circle", [] { lumarc::DrawCircle(kScreen, 50, 50, 2, 1); }, 12, 0},
      {"FillCircle", [] { lumarc::FillCircle(kScreen, 50, 50, 2, 1); }, 21, 0},
      {"Nothing", [] { lumarc::FillRect(kScreen, 400, 0, 10, 10, 1); }, 0, 0},
  };
  for (const Charge& c : charges) {
    Restart();
    c.draw();
    // A step counts 1 and a block byte kBlockNs, so the sum compares both kinds of work in a
    // single number.
    EXPECT_EQ(DirectWrites(), c.block_bytes * kBlockNs + c.steps) << c.name;
  }
}

}  // namespace
}  // namespace lumarc_test
