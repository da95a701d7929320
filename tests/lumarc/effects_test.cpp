// The square animations and the speckle fill. Random steps are checked by their bounds
// and by what every seed must give, over several clock readings.
#include <functional>
#include <set>
#include <string>

#include "lumarc_fixture.h"

namespace lumarc_test {
namespace {

// ---------------------------------------------------------------- squares

using SquareFn = void (*)(Word, Word, Word, Word);
// The colour, before truncation to 8 bits, of the square of radius r.
using RingColour = std::function<unsigned(unsigned r, unsigned count, unsigned colour)>;

struct SquareEffect {
  std::string name;
  SquareFn draw;
  bool growing;  // radii 0 up to count, else count down to 0
  RingColour ring;
};

const SquareEffect kEffects[] = {
    {"GrowSquaresRising", lumarc::GrowSquaresRising, true,
     [](unsigned r, unsigned, unsigned c) { return c + r; }},
    {"GrowSquaresFalling", lumarc::GrowSquaresFalling, true,
     [](unsigned r, unsigned, unsigned c) { return c - r; }},
    {"ShrinkSquaresRising", lumarc::ShrinkSquaresRising, false,
     [](unsigned r, unsigned n, unsigned c) { return c + (n - r); }},
    {"ShrinkSquaresFalling", lumarc::ShrinkSquaresFalling, false,
     [](unsigned r, unsigned n, unsigned c) { return c - (n - r); }},
    {"ShrinkSquaresSolid", lumarc::ShrinkSquaresSolid, false,
     [](unsigned, unsigned, unsigned c) { return c; }},
};

struct SquareArgs {
  Word cx, cy, count, colour;
};

void PrintTo(const SquareEffect& e, std::ostream* out) { *out << e.name; }
void PrintTo(const SquareArgs& a, std::ostream* out) {
  *out << "(" << a.cx << ", " << a.cy << ") count " << a.count << " colour " << a.colour;
}

class SquaresTest
    : public LumarcTest,
      public ::testing::WithParamInterface<std::tuple<SquareEffect, SquareArgs, bool>> {};

constexpr Byte kBackground = 0xC8;

TEST_P(SquaresTest, EachRadiusIsOneOutlineInItsColour) {
  const auto& [effect, args, bios] = GetParam();
  FillWindow(kBackground);
  lumarc::UseBios = bios ? 1 : 0;
  effect.draw(args.cx, args.cy, args.count, args.colour);

  // Squares of different radii share no pixel, so every ring keeps its own colour.
  Image expected;
  expected.fill(kBackground);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const auto r = static_cast<unsigned>(std::max(std::abs(x - args.cx), std::abs(y - args.cy)));
      if (r <= args.count) expected[At(static_cast<unsigned>(x), static_cast<unsigned>(y))] =
          static_cast<Byte>(effect.ring(r, args.count, args.colour));
    }
  EXPECT_TRUE(WindowIs(expected));

  if (bios) {
    // count + 1 outlines of four edges each; radius r makes 4 (2r + 1) calls, so 4 (count + 1)^2.
    const std::vector<Plotted> plots = Plots();
    const unsigned n = args.count + 1u;
    EXPECT_EQ(plots.size(), 4u * n * n);
    // The first square drawn is in the given colour: the centre, or the outermost square.
    const Word first_r = effect.growing ? 0 : args.count;
    ASSERT_FALSE(plots.empty());
    EXPECT_EQ(plots.front(), (Plotted{static_cast<Word>(args.cx - first_r), static_cast<Word>(args.cy - first_r),
                                      static_cast<Byte>(args.colour)}));
    EXPECT_EQ(plots.back().colour, static_cast<Byte>(effect.ring(effect.growing ? args.count : 0,
                                                                   args.count, args.colour)));
  } else {
    EXPECT_EQ(InterruptCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SquaresTest,
    ::testing::Combine(::testing::ValuesIn(kEffects),
                       ::testing::Values(SquareArgs{50, 50, 20, 40},   // the demo's size
                                         SquareArgs{100, 100, 10, 5},  // falls through 0 to 251
                                         SquareArgs{200, 100, 8, 0x1FC},  // rises past 255 to 4
                                         SquareArgs{10, 190, 0, 0x133}),  // the centre pixel alone
                       ::testing::Bool()),
    [](const auto& p) {
      const SquareArgs& a = std::get<1>(p.param);
      return std::get<0>(p.param).name + "Count" + std::to_string(a.count) + "Colour" +
             std::to_string(a.colour) + (std::get<2>(p.param) ? "Bios" : "Direct");
    });

// The documented colours, spelled out: centre, radius 5, radius 6, outermost square.
struct SquareSpots {
  std::string name;
  SquareFn draw;
  Word count, colour;
  std::vector<std::pair<Word, Byte>> radius_colour;
};

void PrintTo(const SquareSpots& s, std::ostream* out) { *out << s.name; }

class SquareSpotsTest : public LumarcTest, public ::testing::WithParamInterface<SquareSpots> {};

TEST_P(SquareSpotsTest, RingColours) {
  const SquareSpots& s = GetParam();
  FillWindow(kBackground);
  s.draw(50, 50, s.count, s.colour);
  for (const auto& [r, colour] : s.radius_colour) {
    EXPECT_EQ(pixel(50 - r, 50 - r), colour) << "radius " << r;
    EXPECT_EQ(pixel(50 + r, 50 + r), colour) << "radius " << r;
  }
  EXPECT_EQ(pixel(50 - s.count - 1, 50), kBackground);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SquareSpotsTest,
    ::testing::Values(
        SquareSpots{"GrowRising", lumarc::GrowSquaresRising, 20, 40, {{0, 40}, {20, 60}}},
        SquareSpots{"GrowFalling", lumarc::GrowSquaresFalling, 20, 40, {{0, 40}, {20, 20}}},
        SquareSpots{"ShrinkRising", lumarc::ShrinkSquaresRising, 20, 40, {{20, 40}, {0, 60}}},
        SquareSpots{"ShrinkFalling", lumarc::ShrinkSquaresFalling, 20, 40, {{20, 40}, {0, 20}}},
        SquareSpots{"ShrinkSolid", lumarc::ShrinkSquaresSolid, 20, 40, {{20, 40}, {7, 40}, {0, 40}}},
        SquareSpots{"GrowFallingWraps", lumarc::GrowSquaresFalling, 10, 5,
                    {{0, 5}, {5, 0}, {6, 255}, {10, 251}}}),
    [](const auto& p) { return p.param.name; });

// ---------------------------------------------------------------- SpeckleFill

constexpr Word kInk = 0x12D;  // writes 2Dh
constexpr Byte kInkByte = 0x2D;
constexpr int kDots = 2300;
constexpr int kClusters = 1500;
constexpr int kColumns = 100;

struct Box {
  Word x1, y1, x2, y2;
  unsigned height() const { return y2 - y1 + 1u; }
  unsigned width() const { return x2 - x1 + 1u; }
  bool contains(Word x, Word y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The six pixels of a cluster about (px, py), in drawing order.
std::vector<Plotted> Cluster(Word px, Word py) {
  auto p = [](int x, int y) { return Plotted{static_cast<Word>(x), static_cast<Word>(y), kInkByte}; };
  return {p(px, py), p(px - 1, py - 1), p(px - 2, py - 1), p(px + 1, py), p(px + 1, py - 1), p(px + 1, py + 1)};
}

// Runs each test at several clock readings: the fill reseeds from the clock.
class SpeckleTest : public LumarcTest, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  SpeckleTest() : LumarcTest(GetParam()) {}
};

// The BIOS trace of one fill of `box`, split into its five steps and checked step by step.
void CheckBiosTrace(const std::vector<Plotted>& plots, const Box& box) {
  const unsigned column = box.height();  // BIOS columns cover rows y1 to y2
  ASSERT_EQ(plots.size(), kDots + 6u * kClusters + (kColumns + box.width()) * column);
  std::size_t i = 0;
  for (int k = 0; k < kDots; ++k, ++i) {
    ASSERT_TRUE(box.contains(plots[i].x, plots[i].y)) << "dot " << k << ": " << plots[i];
    ASSERT_EQ(plots[i].colour, kInkByte);
  }
  for (int k = 0; k < kClusters; ++k, i += 6) {
    const Plotted& p = plots[i];
    ASSERT_TRUE(p.x >= box.x1 + 2 && p.x <= box.x2 - 1 && p.y >= box.y1 + 1 && p.y <= box.y2 - 1)
        << "cluster " << k << " about " << p;
    const std::vector<Plotted> got(plots.begin() + static_cast<std::ptrdiff_t>(i),
                                   plots.begin() + static_cast<std::ptrdiff_t>(i + 6));
    ASSERT_EQ(got, Cluster(p.x, p.y)) << "cluster " << k;
  }
  auto check_column = [&](Word x, const char* what, int k) {
    ASSERT_TRUE(x >= box.x1 && x <= box.x2) << what << " " << k << " at x " << x;
    for (unsigned j = 0; j < column; ++j, ++i) {
      ASSERT_EQ(plots[i], (Plotted{x, static_cast<Word>(box.y1 + j), kInkByte})) << what << " " << k;
    }
  };
  for (int k = 0; k < kColumns; ++k) check_column(plots[i].x, "random column", k);
  for (unsigned k = 0; k < box.width(); ++k) check_column(static_cast<Word>(box.x1 + k), "solid column", static_cast<int>(k));
}

TEST_P(SpeckleTest, BiosPathPlotsDotsClustersAndColumnsInOrderAndFillsTheWholeBox) {
  const Box box{30, 30, 70, 70};
  FillWindow(kBackground);
  lumarc::UseBios = 1;
  lumarc::SpeckleFill(box.x1, box.y1, box.x2, box.y2, kInk);
  CheckBiosTrace(Plots(), box);
  EXPECT_EQ(DirectWrites(), 0u);
  Image expected;
  expected.fill(kBackground);
  Paint(expected, Rect(30, 30, 70, 70), kInkByte);
  EXPECT_TRUE(WindowIs(expected));
}

TEST_P(SpeckleTest, SmallestBoxPutsEveryClusterOnTheSameSixPixels) {
  const Box box{100, 100, 103, 102};
  lumarc::UseBios = 1;
  lumarc::SpeckleFill(box.x1, box.y1, box.x2, box.y2, kInk);
  const std::vector<Plotted> plots = Plots();
  CheckBiosTrace(plots, box);
  const std::vector<Plotted> cluster = Cluster(102, 101);
  for (int k = 0; k < kClusters; ++k)
    ASSERT_EQ(plots[static_cast<std::size_t>(kDots + 6 * k)], cluster[0]) << "cluster " << k;
}

// Dots and clusters as the BIOS path plots them, for the fill of `box` at this clock.
std::vector<Plotted> ScatterAt(std::uint64_t time_of_day_ns, const Box& box) {
  testing_support::TestMachine twin(CountingConfig(time_of_day_ns));
  lumarc::Start();
  lumarc::SetMode13();
  twin->record_interrupts(true);
  lumarc::UseBios = 1;
  lumarc::SpeckleFill(box.x1, box.y1, box.x2, box.y2, kInk);
  lumarc::UseBios = 0;
  std::vector<Plotted> out;
  const auto& log = twin->interrupt_log();
  for (std::size_t i = 0; i < kDots + 6u * kClusters; ++i)
    out.push_back(Plotted{log[i].in.cx, log[i].in.dx, log[i].in.al()});
  return out;
}

TEST_P(SpeckleTest, DirectPathLeavesRowY2ToTheDotsAndClusters) {
  const Box box{30, 30, 70, 70};
  FillWindow(kBackground);
  lumarc::SpeckleFill(box.x1, box.y1, box.x2, box.y2, kInk);
  EXPECT_EQ(InterruptCount(), 0u);
  // Every dot and cluster pixel through Plot, every column 40 pixels long.
  EXPECT_EQ(DirectWrites(), kDots + 6u * kClusters + (kColumns + box.width()) * 40u);

  // Both paths draw the same random numbers: the BIOS path's dots and clusters at the
  // same clock say which pixels of row y2 the direct fill must have hit.
  const std::vector<Plotted> scatter = ScatterAt(GetParam(), box);
  Image expected;
  expected.fill(kBackground);
  for (const Plotted& p : scatter) expected[At(p.x, p.y)] = kInkByte;
  Paint(expected, Rect(30, 30, 70, 69), kInkByte);
  EXPECT_TRUE(WindowIs(expected));
}

TEST_P(SpeckleTest, DirectPathWritesOnlyInsideTheBox) {
  // The smallest box: rows y1 and y1 + 1 solid; on row y2 the last pixel of every cluster.
  FillWindow(kBackground);
  lumarc::SpeckleFill(100, 100, 103, 102, kInk);
  EXPECT_EQ(InterruptCount(), 0u);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const Byte got = pixel(x, y);
      const bool in_box = x >= 100 && x <= 103 && y >= 100 && y <= 102;
      const bool solid = in_box && (y <= 101 || x == 103);
      if (solid) {
        ASSERT_EQ(got, kInkByte) << x << ", " << y;
      } else if (in_box) {
        ASSERT_TRUE(got == kInkByte || got == kBackground) << x << ", " << y;
      } else {
        ASSERT_EQ(got, kBackground) << x << ", " << y;
      }
    }
}

TEST_P(SpeckleTest, ReseedsFromTheClockWhateverTheGeneratorHeld) {
  const Box box{30, 30, 70, 70};
  const std::vector<Plotted> fresh = ScatterAt(GetParam(), box);
  testing_support::TestMachine stirred(CountingConfig(GetParam()));
  lumarc::Start();
  lumarc::SetMode13();
  stirred->set_random_seed(0x1234'5678'9ABCull);
  for (int k = 0; k < 77; ++k) platform::RandomBelow(1000);
  stirred->record_interrupts(true);
  lumarc::UseBios = 1;
  lumarc::SpeckleFill(box.x1, box.y1, box.x2, box.y2, kInk);
  lumarc::UseBios = 0;
  std::vector<Plotted> got;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const platform::Registers& in = stirred->interrupt_log()[i].in;
    got.push_back(Plotted{in.cx, in.dx, in.al()});
  }
  EXPECT_EQ(got, fresh);
  EXPECT_NE(ScatterAt(GetParam() + 1'000'000'007ull, box), fresh) << "another clock, another scatter";
}

TEST_P(SpeckleTest, DrawsXBeforeYFromTheGeneratorReseededByTheClock) {
  // A box wider than high, so that the order of the draws and their bounds show. The
  // expected points come from a generator seeded at the same clock reading, drawn in the
  // documented order: x then y for a dot, px then py for a cluster point.
  const Box box{20, 40, 120, 60};
  platform::Machine generator(CountingConfig(GetParam() + machine().now_ns()));
  generator.seed_random();
  lumarc::UseBios = 1;
  lumarc::SpeckleFill(box.x1, box.y1, box.x2, box.y2, kInk);
  const std::vector<Plotted> plots = Plots();
  ASSERT_GE(plots.size(), kDots + 6u * kClusters);
  for (std::size_t k = 0; k < kDots; ++k) {
    const auto x = static_cast<Word>(box.x1 + generator.random_below(101));
    const auto y = static_cast<Word>(box.y1 + generator.random_below(21));
    ASSERT_EQ(plots[k], (Plotted{x, y, kInkByte})) << "dot " << k;
  }
  for (std::size_t k = 0; k < kClusters; ++k) {
    const auto px = static_cast<Word>(box.x1 + 2 + generator.random_below(98));
    const auto py = static_cast<Word>(box.y1 + 1 + generator.random_below(19));
    ASSERT_EQ(plots[kDots + 6 * k], (Plotted{px, py, kInkByte})) << "cluster " << k;
  }
  for (std::size_t k = 0; k < kColumns; ++k) {
    const auto x = static_cast<Word>(box.x1 + generator.random_below(101));
    ASSERT_EQ(plots[kDots + 6 * kClusters + 21 * k].x, x) << "random column " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SpeckleTest,
                         ::testing::Values(0ull, 1ull, 123'456'789ull, 0xDEAD'BEEF'CAFEull));

}  // namespace
}  // namespace lumarc_test
