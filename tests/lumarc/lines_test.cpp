// Lines, outlines and boxes on both pixel paths: the exact pixels in the window, the
// number of direct writes, and for the BIOS path the write-pixel calls in order.
#include <functional>
#include <string>

#include "lumarc_fixture.h"

namespace lumarc_test {
namespace {

constexpr Word kColour = 0x1A7;  // only the low byte, A7h, may reach the screen
constexpr Byte kInk = 0xA7;

// ---------------------------------------------------------------- HLine and VLine

struct LineCase {
  std::string name;
  Word x, y, len;
  Offsets direct;                   // the offsets a direct run writes
  std::uint64_t direct_writes;      // bytes written, repeats counted
  std::vector<Plotted> bios;        // the write-pixel calls, in order
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class HLineTest : public LumarcTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HLineTest, DirectPathWritesOneLinearRun) {
  const LineCase& c = GetParam();
  lumarc::HLine(c.x, c.y, c.len, kColour);
  Image expected{};
  Paint(expected, c.direct, kInk);
  EXPECT_TRUE(WindowIs(expected));
  EXPECT_EQ(DirectWrites(), c.direct_writes);
  EXPECT_EQ(InterruptCount(), 0u);
}

TEST_P(HLineTest, BiosPathPlotsEachColumnLeftToRight) {
  const LineCase& c = GetParam();
  lumarc::UseBios = 1;
  lumarc::HLine(c.x, c.y, c.len, kColour);
  EXPECT_EQ(Plots(), c.bios);
  EXPECT_EQ(DirectWrites(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HLineTest,
    ::testing::Values(
        LineCase{"Len0IsOnePixel", 5, 5, 0, {At(5, 5)}, 1, PlotsAlongRow(5, 5, 1, kInk)},
        LineCase{"OnScreen", 100, 20, 9, Row(20, 100, 109), 10, PlotsAlongRow(20, 100, 10, kInk)},
        // Past column 319 the direct run carries on at the next row; the BIOS gets x > 319.
        LineCase{"WrapsToNextRow", 310, 10, 20, Join({Row(10, 310, 319), Row(11, 0, 10)}), 21,
                 PlotsAlongRow(10, 310, 21, kInk)},
        // 63680 + 2000 wraps to 144: the direct run is not drawn at all.
        LineCase{"PassesOffset65535", 0, 199, 2000, {}, 0, PlotsAlongRow(199, 0, 2001, kInk)},
        LineCase{"EndsAtOffset65535", 245, 204, 10, Run(65525, 65535), 11,
                 PlotsAlongRow(204, 245, 11, kInk)},
        LineCase{"OnePastOffset65535", 245, 204, 11, {}, 0, PlotsAlongRow(204, 245, 12, kInk)},
        LineCase{"WholeWindow", 0, 0, 65535, Run(0, 65535), 65536, PlotsAlongRow(0, 0, 65536, kInk)},
        // x + len wraps below x: neither path draws.
        LineCase{"LenWrapsPastX", 100, 50, 65535, {}, 0, {}},
        LineCase{"LenWrapsToLastColumn", 1, 0, 65534, Run(1, 65535), 65535,
                 PlotsAlongRow(0, 1, 65535, kInk)}),
    [](const auto& p) { return p.param.name; });

class VLineTest : public LumarcTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(VLineTest, DirectPathWritesLenPixelsDownTheStride) {
  const LineCase& c = GetParam();
  lumarc::VLine(c.x, c.y, c.len, kColour);
  Image expected{};
  Paint(expected, c.direct, kInk);
  EXPECT_TRUE(WindowIs(expected));
  EXPECT_EQ(DirectWrites(), c.direct_writes);
  EXPECT_EQ(InterruptCount(), 0u);
}

TEST_P(VLineTest, BiosPathPlotsLenPlusOnePixelsTopToBottom) {
  const LineCase& c = GetParam();
  lumarc::UseBios = 1;
  lumarc::VLine(c.x, c.y, c.len, kColour);
  EXPECT_EQ(Plots(), c.bios);
  EXPECT_EQ(DirectWrites(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VLineTest,
    ::testing::Values(
        LineCase{"Len0", 5, 5, 0, {}, 0, PlotsAlongColumn(5, 5, 1, kInk)},
        LineCase{"Len1", 5, 5, 1, {At(5, 5)}, 1, PlotsAlongColumn(5, 5, 2, kInk)},
        LineCase{"OnScreen", 30, 0, 199, Column(30, 0, 198), 199, PlotsAlongColumn(30, 0, 200, kInk)},
        // Rows 150-199, five hidden bytes, then the top of the window at column 74.
        LineCase{"RunsThroughHiddenBytesAndWraps", 10, 150, 60,
                 Join({Column(10, 150, 199), {64010, 64330, 64650, 64970, 65290}, Column(74, 0, 4)}),
                 60, PlotsAlongColumn(10, 150, 61, kInk)},
        // 1024 writes hit every offset congruent to x mod 64 once: five screen columns
        // (5, 69, 133, 197, 261) and 24 hidden bytes.
        LineCase{"Len1024", 5, 0, 1024, Congruent64(5), 1024, PlotsAlongColumn(5, 0, 1025, kInk)},
        LineCase{"Len2000", 70, 3, 2000, Congruent64(6), 2000, PlotsAlongColumn(70, 3, 2001, kInk)},
        // A negative length, -1: 65535 writes directly; y + len wraps below y for the BIOS.
        LineCase{"NegativeLen", 7, 3, 0xFFFF, Congruent64(7), 65535, {}}),
    [](const auto& p) { return p.param.name; });

TEST_F(LumarcTest, Len1024CoversFiveScreenColumnsAndTwentyFourHiddenBytes) {
  // The same fact as the Len1024 case, counted the way the screen shows it.
  lumarc::VLine(5, 0, 1024, kColour);
  for (int x : {5, 69, 133, 197, 261})
    for (int y = 0; y < 200; ++y) ASSERT_EQ(pixel(x, y), kInk) << x << ", " << y;
  int on_screen = 0;
  for (int o = 0; o < 64000; ++o) on_screen += video()[o] == kInk;
  int hidden = 0;
  for (int o = 64000; o < 65536; ++o) hidden += video()[o] == kInk;
  EXPECT_EQ(on_screen, 5 * 200);
  EXPECT_EQ(hidden, 24);
}

TEST_F(LumarcTest, AnyNonZeroUseBiosTakesTheBiosPath) {
  for (Byte flag : {Byte{1}, Byte{2}, Byte{0x80}, Byte{0xFF}}) {
    Restart();
    lumarc::UseBios = flag;
    lumarc::HLine(0, 0, 2, kColour);
    lumarc::VLine(0, 5, 1, kColour);
    EXPECT_EQ(Plots().size(), 3u + 2u) << int{flag};
    EXPECT_EQ(DirectWrites(), 0u) << int{flag};
  }
  Restart();
  lumarc::UseBios = 0;
  lumarc::HLine(0, 0, 2, kColour);
  EXPECT_EQ(InterruptCount(), 0u);
}

// ---------------------------------------------------------------- the box operations

enum class Op { Outline, FillBox, ShadeColumns, ShadeRows };

void Draw(Op op, Word x1, Word y1, Word x2, Word y2, Word colour) {
  switch (op) {
    case Op::Outline: lumarc::Outline(x1, y1, x2, y2, colour); break;
    case Op::FillBox: lumarc::FillBox(x1, y1, x2, y2, colour); break;
    case Op::ShadeColumns: lumarc::ShadeColumns(x1, y1, x2, y2, colour, 0); break;
    case Op::ShadeRows: lumarc::ShadeRows(x1, y1, x2, y2, colour, 0); break;
  }
}

struct BoxCase {
  std::string name;
  Op op;
  Word x1, y1, x2, y2;
  Offsets direct;               // pixels drawn directly
  std::uint64_t direct_writes;  // bytes written directly, repeats counted
  Offsets bios;                 // pixels drawn through the BIOS
  std::size_t bios_plots;       // write-pixel calls, repeats counted
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class BoxTest : public LumarcTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxTest, DirectPath) {
  const BoxCase& c = GetParam();
  Draw(c.op, c.x1, c.y1, c.x2, c.y2, kColour);
  Image expected{};
  Paint(expected, c.direct, kInk);
  EXPECT_TRUE(WindowIs(expected));
  EXPECT_EQ(DirectWrites(), c.direct_writes);
  EXPECT_EQ(InterruptCount(), 0u);
}

TEST_P(BoxTest, BiosPath) {
  const BoxCase& c = GetParam();
  lumarc::UseBios = 1;
  Draw(c.op, c.x1, c.y1, c.x2, c.y2, kColour);
  Image expected{};
  Paint(expected, c.bios, kInk);
  EXPECT_TRUE(WindowIs(expected));
  EXPECT_EQ(Plots().size(), c.bios_plots);
  EXPECT_EQ(DirectWrites(), 0u);
}

// A box edge on the direct path that runs the wrong way paints the whole class of x mod 64.
constexpr std::uint64_t kUp = 65536 - 50;  // y2 - y1 for y1 = 100, y2 = 50

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxTest,
    ::testing::Values(
        // Outline: the border on both paths; direct vertical edges stop above y2.
        BoxCase{"Outline", Op::Outline, 10, 20, 30, 40,
                Join({Row(20, 10, 30), Row(40, 10, 30), Column(10, 20, 40), Column(30, 20, 40)}),
                21 + 20 + 21 + 20,
                Join({Row(20, 10, 30), Row(40, 10, 30), Column(10, 20, 40), Column(30, 20, 40)}),
                21 + 21 + 21 + 21},
        BoxCase{"OutlineOnePixel", Op::Outline, 40, 40, 40, 40, {At(40, 40)}, 2, {At(40, 40)}, 4},
        BoxCase{"OutlineOneRow", Op::Outline, 10, 60, 15, 60, Row(60, 10, 15), 12, Row(60, 10, 15), 14},
        BoxCase{"OutlineYReversed", Op::Outline, 10, 100, 20, 50,
                Join({Row(100, 10, 20), Row(50, 10, 20), Congruent64(10), Congruent64(20)}),
                11 + 11 + 2 * kUp, Join({Row(100, 10, 20), Row(50, 10, 20)}), 22},
        BoxCase{"OutlineXReversed", Op::Outline, 20, 50, 10, 100,
                Join({Column(10, 50, 99), Column(20, 50, 99)}), 100,
                Join({Column(10, 50, 100), Column(20, 50, 100)}), 102},
        // FillBox: the direct path leaves row y2 out, the BIOS path draws it.
        BoxCase{"FillBox", Op::FillBox, 10, 20, 30, 40, Rect(10, 20, 30, 39), 21 * 20,
                Rect(10, 20, 30, 40), 21 * 21},
        BoxCase{"FillBoxOneRow", Op::FillBox, 10, 20, 30, 20, {}, 0, Row(20, 10, 30), 21},
        BoxCase{"FillBoxYReversed", Op::FillBox, 10, 100, 12, 50,
                Join({Congruent64(10), Congruent64(11), Congruent64(12)}), 3 * kUp, {}, 0},
        BoxCase{"FillBoxXReversed", Op::FillBox, 30, 20, 10, 40, {}, 0, {}, 0},
        // The demo's stripes reach row 200: the BIOS is handed that row too (hidden bytes).
        BoxCase{"FillBoxStripeToRow200", Op::FillBox, 100, 1, 108, 200, Rect(100, 1, 108, 199), 9 * 199,
                Rect(100, 1, 108, 200), 9 * 200},
        BoxCase{"ShadeColumns", Op::ShadeColumns, 10, 20, 30, 40, Rect(10, 20, 30, 39), 21 * 20,
                Rect(10, 20, 30, 40), 21 * 21},
        BoxCase{"ShadeColumnsYReversed", Op::ShadeColumns, 10, 100, 12, 50,
                Join({Congruent64(10), Congruent64(11), Congruent64(12)}), 3 * kUp, {}, 0},
        BoxCase{"ShadeColumnsXReversed", Op::ShadeColumns, 30, 20, 10, 40, {}, 0, {}, 0},
        BoxCase{"ShadeRows", Op::ShadeRows, 10, 20, 30, 40, Rect(10, 20, 30, 40), 21 * 21,
                Rect(10, 20, 30, 40), 21 * 21},
        BoxCase{"ShadeRowsXReversed", Op::ShadeRows, 30, 20, 10, 40, {}, 0, {}, 0},
        BoxCase{"ShadeRowsYReversed", Op::ShadeRows, 10, 40, 30, 20, {}, 0, {}, 0}),
    [](const auto& p) { return p.param.name; });

TEST_F(LumarcTest, BiosPathDrawsOutlineEdgesInOrder) {
  lumarc::UseBios = 1;
  lumarc::Outline(1, 1, 3, 2, 9);
  const std::vector<Plotted> want{
      {1, 1, 9}, {2, 1, 9}, {3, 1, 9},  // top
      {3, 1, 9}, {3, 2, 9},             // right
      {1, 2, 9}, {2, 2, 9}, {3, 2, 9},  // bottom
      {1, 1, 9}, {1, 2, 9},             // left
  };
  EXPECT_EQ(Plots(), want);
}

TEST_F(LumarcTest, BiosPathFillsColumnByColumnAndShadesRowByRow) {
  lumarc::UseBios = 1;
  lumarc::FillBox(10, 20, 11, 21, 4);
  EXPECT_EQ(Plots(), (std::vector<Plotted>{{10, 20, 4}, {10, 21, 4}, {11, 20, 4}, {11, 21, 4}}));
  Restart();
  lumarc::ShadeRows(10, 20, 11, 21, 4, 1);
  EXPECT_EQ(Plots(), (std::vector<Plotted>{{10, 20, 4}, {11, 20, 4}, {10, 21, 5}, {11, 21, 5}}));
}

// ---------------------------------------------------------------- shading colours

struct ShadeCase {
  std::string name;
  bool columns;  // ShadeColumns, else ShadeRows
  Word x1, y1, x2, y2, colour, step;
  std::vector<Byte> colours;  // of each column (or row) from x1 (or y1) on
};

void PrintTo(const ShadeCase& c, std::ostream* out) { *out << c.name; }

std::vector<Byte> Ramp(unsigned from, unsigned count) {
  std::vector<Byte> out;
  for (unsigned k = 0; k < count; ++k) out.push_back(static_cast<Byte>(from + k));
  return out;
}

class ShadeTest : public LumarcTest,
                  public ::testing::WithParamInterface<std::tuple<ShadeCase, bool>> {};

TEST_P(ShadeTest, ColourRisesEveryStepLines) {
  const auto& [c, bios] = GetParam();
  lumarc::UseBios = bios ? 1 : 0;
  FillWindow(0xEE);  // so that colour 0 shows where it is drawn
  if (c.columns) {
    lumarc::ShadeColumns(c.x1, c.y1, c.x2, c.y2, c.colour, c.step);
  } else {
    lumarc::ShadeRows(c.x1, c.y1, c.x2, c.y2, c.colour, c.step);
  }
  // Columns of ShadeColumns stop above y2 on the direct path; rows always span x1..x2.
  const unsigned last_row = (c.columns && !bios) ? c.y2 - 1u : c.y2;
  Image expected;
  expected.fill(0xEE);
  for (unsigned k = 0; k < c.colours.size(); ++k) {
    if (c.columns) {
      Paint(expected, Column(c.x1 + k, c.y1, last_row), c.colours[k]);
    } else {
      Paint(expected, Row(c.y1 + k, c.x1, c.x2), c.colours[k]);
    }
  }
  EXPECT_TRUE(WindowIs(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadeTest,
    ::testing::Combine(
        ::testing::Values(
            ShadeCase{"ColumnsStep1", true, 50, 50, 100, 100, 32, 1, Ramp(32, 51)},
            ShadeCase{"RowsStep1", false, 130, 50, 180, 100, 32, 1, Ramp(32, 51)},
            ShadeCase{"ColumnsStep2WrapPast255", true, 10, 10, 29, 30, 250, 2,
                      {250, 250, 251, 251, 252, 252, 253, 253, 254, 254,
                       255, 255, 0, 0, 1, 1, 2, 2, 3, 3}},
            ShadeCase{"RowsStep3WrapPast255", false, 10, 10, 20, 18, 254, 3,
                      {254, 254, 254, 255, 255, 255, 0, 0, 0}},
            ShadeCase{"ColumnsStep0KeepsOneColour", true, 10, 10, 39, 20, 77, 0,
                      std::vector<Byte>(30, 77)},
            ShadeCase{"RowsStep0KeepsOneColour", false, 10, 10, 20, 39, 77, 0,
                      std::vector<Byte>(30, 77)},
            ShadeCase{"ColumnsHighColourBits", true, 10, 10, 13, 20, 0x2FF, 1, {0xFF, 0x00, 0x01, 0x02}},
            ShadeCase{"RowsStepLongerThanBox", false, 10, 10, 20, 14, 9, 10, std::vector<Byte>(5, 9)}),
        ::testing::Bool()),
    [](const auto& p) {
      return std::get<0>(p.param).name + (std::get<1>(p.param) ? "Bios" : "Direct");
    });

// ---------------------------------------------------------------- FillBox in blocks

// FillBox draws the columns that finish before the clock's next event as one block. It must
// leave what drawing column by column through VLine leaves: the same bytes, the same time
// charged, and the same screen at every retrace and host wake that falls during the box.
struct FillCase {
  const char* name;
  Word x1, y1, x2, y2;
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

// Writes down the window at every event; wakes every `wake_ns` as well as at retraces.
class WatchingHost final : public platform::Host {
 public:
  explicit WatchingHost(std::uint64_t wake_ns) : wake_ns_(wake_ns) {}
  void on_retrace(platform::Machine& m) override { Note(m); }
  std::uint64_t on_time(platform::Machine& m) override {
    if (m.now_ns() > 0) Note(m);
    return (m.now_ns() / wake_ns_ + 1) * wake_ns_;
  }
  std::vector<std::pair<std::uint64_t, Image>> seen;

 private:
  void Note(const platform::Machine& m) {
    seen.emplace_back(m.now_ns(), Image{});
    std::copy_n(m.video_window(), seen.back().second.size(), seen.back().second.begin());
  }
  std::uint64_t wake_ns_;
};

struct Filled {
  Image window{};
  std::uint64_t end_ns = 0;
  std::vector<std::pair<std::uint64_t, Image>> seen;
};

// FillBox as it was defined: column by column through VLine.
void ColumnOrderFill(const FillCase& c) {
  const Word h = static_cast<Word>(c.y2 - c.y1);
  if (c.x1 > c.x2) return;
  for (std::uint32_t x = c.x1; x <= c.x2; ++x) lumarc::VLine(static_cast<Word>(x), c.y1, h, kColour);
}

Filled Fill(const FillCase& c, std::uint64_t write_ns, bool column_order) {
  platform::MachineConfig config;
  config.pace.video_write_ns = write_ns;
  testing_support::TestMachine machine(config);
  lumarc::Start();
  // A background in which every offset differs, so that any misplaced byte shows.
  for (std::size_t o = 0; o < 65536; ++o) machine->video_window()[o] = static_cast<Byte>(o * 7 + o / 256);
  WatchingHost host(1'234'567);
  machine->attach_host(&host);
  if (column_order) {
    ColumnOrderFill(c);
  } else {
    lumarc::FillBox(c.x1, c.y1, c.x2, c.y2, kColour);
  }
  machine->attach_host(nullptr);
  Filled out;
  std::copy_n(machine.video(), out.window.size(), out.window.begin());
  out.end_ns = machine->now_ns();
  out.seen = std::move(host.seen);
  return out;
}

class FillBoxBlocks : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillBoxBlocks, EqualsColumnOrder) {
  // At native speed nothing happens during a box; at 997 ns a write, events fall inside it.
  for (std::uint64_t write_ns : {0ull, 1ull, 997ull}) {
    SCOPED_TRACE(write_ns);
    const Filled columns = Fill(GetParam(), write_ns, true);
    const Filled blocks = Fill(GetParam(), write_ns, false);
    EXPECT_TRUE(blocks.window == columns.window);
    EXPECT_EQ(blocks.end_ns, columns.end_ns);
    ASSERT_EQ(blocks.seen.size(), columns.seen.size());
    for (std::size_t i = 0; i < columns.seen.size(); ++i) {
      EXPECT_EQ(blocks.seen[i].first, columns.seen[i].first) << "event " << i;
      EXPECT_TRUE(blocks.seen[i].second == columns.seen[i].second) << "event " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FillBoxBlocks,
    ::testing::Values(FillCase{"WholeScreen", 0, 0, 319, 200}, FillCase{"Small", 10, 20, 30, 40},
                      FillCase{"OneColumn", 100, 7, 100, 90}, FillCase{"NoRows", 100, 7, 200, 7},
                      FillCase{"XReversed", 30, 20, 10, 40}, FillCase{"YReversed", 10, 100, 12, 50},
                      FillCase{"PastTheRightEdge", 300, 20, 340, 60},
                      FillCase{"WiderThanARow", 0, 10, 700, 20},
                      // Offsets that reach 65535 exactly, and ones that cross it.
                      FillCase{"EndsAt65535", 0, 204, 255, 205},
                      FillCase{"WideEndsAt65535", 0, 203, 575, 204},
                      FillCase{"RowsCross65535", 200, 204, 260, 206},
                      FillCase{"ColumnsCross65535", 0, 190, 319, 230},
                      FillCase{"LastColumns", 65530, 0, 65535, 3},
                      FillCase{"EveryColumn", 0, 0, 65535, 1}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumarc_test
