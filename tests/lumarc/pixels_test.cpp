// The pixel layer: direct pixels with their 16-bit wrap, and the registers that each BIOS
// wrapper hands to interrupt 10h.
#include <string>

#include "lumarc_fixture.h"

namespace lumarc_test {
namespace {

struct PlotCase {
  std::string name;
  Word x, y;
  Word offset;  // the byte that Plot must write
};

void PrintTo(const PlotCase& c, std::ostream* out) { *out << c.name; }

class PlotTest : public LumarcTest, public ::testing::WithParamInterface<PlotCase> {};

TEST_P(PlotTest, WritesAndReadsTheWrappedOffsetOnly) {
  const PlotCase& c = GetParam();
  for (Byte flag : {Byte{0}, Byte{1}}) {  // never the BIOS, whatever UseBios holds
    FillWindow(0);
    lumarc::UseBios = flag;
    lumarc::Plot(c.x, c.y, 0x100 + 0x3C);  // only the low byte is written
    Image expected{};
    expected[c.offset] = 0x3C;
    EXPECT_TRUE(WindowIs(expected)) << "UseBios " << int{flag};
    Word read = 0xFFFF;
    lumarc::ReadPixel(c.x, c.y, read);
    EXPECT_EQ(read, 0x3C);
  }
  EXPECT_EQ(InterruptCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotTest,
    ::testing::Values(PlotCase{"Origin", 0, 0, 0},
                      PlotCase{"BottomRight", 319, 199, 63999},
                      PlotCase{"XPast319IsNextRow", 320, 0, 320},
                      PlotCase{"Row200IsHidden", 0, 200, 64000},
                      PlotCase{"Row205WrapsToTop", 0, 205, 64},         // 65600 mod 65536
                      PlotCase{"MinusOneXRow1", 0xFFFF, 1, 319},
                      PlotCase{"MinusOneXRow0IsLastByte", 0xFFFF, 0, 65535},
                      PlotCase{"LargeXAndY", 60000, 60000, 57952}),  // (60000*320+60000) mod 65536
    [](const auto& p) { return p.param.name; });

TEST_F(LumarcTest, ReadPixelWidensWithZeroHighByte) {
  lumarc::Plot(3, 3, 0xFF);
  Word read = 0;
  lumarc::ReadPixel(3, 3, read);
  EXPECT_EQ(read, 0x00FF);
  lumarc::Plot(3, 3, 0xFFFF);
  lumarc::ReadPixel(3, 3, read);
  EXPECT_EQ(read, 0x00FF);
}

TEST_F(LumarcTest, HiddenByteKeepsItsValueAndTheScreenStaysClear) {
  lumarc::Plot(0, 200, 0x1AB);
  for (int o = 0; o < 64000; ++o) ASSERT_EQ(video()[o], 0) << o;
  Word read = 0;
  lumarc::ReadPixel(0, 200, read);
  EXPECT_EQ(read, 0xAB);
}

TEST_F(LumarcTest, SetMode13ClearsTheScreen) {
  FillWindow(0x55);
  lumarc::SetMode13();
  Word read = 1;
  for (Word y = 0; y < 200; ++y)
    for (Word x = 0; x < 320; ++x) {
      lumarc::ReadPixel(x, y, read);
      ASSERT_EQ(read, 0) << x << ", " << y;
    }
}

TEST_F(LumarcTest, StartClearsUseBios) {
  lumarc::UseBios = 1;
  lumarc::Start();
  EXPECT_EQ(lumarc::UseBios, 0);
}

// The registers each wrapper sets, and that it leaves every other field as the previous
// service returned it.
TEST_F(LumarcTest, BiosWrappersSetOnlyTheirFields) {
  lumarc::BiosWriteChar('A', 0x0F, 0, 200);
  lumarc::BiosLocate(12, 34);
  lumarc::BiosPlot(300, 150, 0x1C7);
  lumarc::SetMode13();
  lumarc::BiosWriteChar(0xDB, 0x80, 1, 255);
  const auto& log = machine().interrupt_log();
  ASSERT_EQ(log.size(), 5u);
  for (const auto& call : log) EXPECT_EQ(call.number, 0x10);

  const platform::Registers& write = log[0].in;
  EXPECT_EQ(write.ah(), 0x09);
  EXPECT_EQ(write.al(), 'A');
  EXPECT_EQ(write.bl(), 0x0F);
  EXPECT_EQ(write.bh(), 0);
  EXPECT_EQ(write.cx, 0x00C8);  // times = 200, zero-extended

  const platform::Registers& locate = log[1].in;
  EXPECT_EQ(locate.ah(), 0x02);
  EXPECT_EQ(locate.bh(), 0);
  EXPECT_EQ(locate.dh(), 12);
  EXPECT_EQ(locate.dl(), 34);
  EXPECT_EQ(locate.al(), 'A');     // left from the previous call
  EXPECT_EQ(locate.bl(), 0x0F);
  EXPECT_EQ(locate.cx, 0x00C8);

  const platform::Registers& plot = log[2].in;
  EXPECT_EQ(plot.ah(), 0x0C);
  EXPECT_EQ(plot.al(), 0xC7);
  EXPECT_EQ(plot.bh(), 0);
  EXPECT_EQ(plot.cx, 300);
  EXPECT_EQ(plot.dx, 150);
  EXPECT_EQ(plot.bl(), 0x0F);      // left from the character call

  const platform::Registers& mode = log[3].in;
  EXPECT_EQ(mode.ax, 0x0013);
  EXPECT_EQ(mode.bx, plot.bx);     // left as they were
  EXPECT_EQ(mode.cx, 300);
  EXPECT_EQ(mode.dx, 150);

  const platform::Registers& page = log[4].in;
  EXPECT_EQ(page.bh(), 1);         // the page comes from the caller
  EXPECT_EQ(page.bl(), 0x80);
  EXPECT_EQ(page.al(), 0xDB);
  EXPECT_EQ(page.cx, 0x00FF);
  EXPECT_EQ(page.dx, 150);
}

TEST_F(LumarcTest, BiosPlotHandsCoordinatesOverUnchanged) {
  lumarc::BiosPlot(0xFFFF, 0x8000, 5);
  ASSERT_EQ(Plots(), (std::vector<Plotted>{{0xFFFF, 0x8000, 5}}));
}

}  // namespace
}  // namespace lumarc_test
