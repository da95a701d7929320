// The emulated PC: its video BIOS, keyboard, clock, console, graphics system and
// run-time services, driven through the same calls the programs make.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::Registers;
using platform::Word;
using testing_support::TestMachine;
using testing_support::VideoBios;

// VideoBios takes AX, BX, CX and DX in that order. AH = 00h sets the mode in AL, and with bit 7 of
// AL clear the set also clears video memory.
void EnterMode13() { VideoBios(0x0013); }

// Callers use the count to prove that nothing outside the expected pixels was written, hidden
// bytes included, so size is usually the whole window and not just the screen.
int CountNonZero(const Byte* begin, std::size_t size) {
  int count = 0;
  for (std::size_t i = 0; i < size; ++i) count += begin[i] != 0;
  return count;
}

// --- video BIOS

TEST(VideoBios, SetMode13ClearsTheWholeWindowLoadsThePaletteAndHomesTheCursor) {
  TestMachine pc;
  // Dirties the whole window, past the visible 64000 bytes too, so that a clear that stopped at
  // the end of the screen would show.
  std::fill_n(pc->video_window(), platform::kVideoWindowBytes, Byte{0xAB});
  VideoBios(0x0200, 0, 0, 0x0507);  // cursor to row 5, column 7
  EnterMode13();
  EXPECT_EQ(pc->video_mode(), 0x13);
  EXPECT_EQ(CountNonZero(pc.video(), platform::kVideoWindowBytes), 0);
  EXPECT_EQ(pc->palette(), platform::kDefaultPalette);
  EXPECT_EQ(pc->cursor(0).row, 0);
  EXPECT_EQ(pc->cursor(0).column, 0);
}

// 93h is mode 13h with bit 7 set. The bit is a request and not part of the mode, so video_mode()
// reports 13h. One marker lies on the screen and one in the hidden bytes.
TEST(VideoBios, SetModeWithBit7KeepsVideoMemory) {
  TestMachine pc;
  EnterMode13();
  pc->video_window()[65535] = 9;
  pc->video_window()[100] = 7;
  VideoBios(0x0093);
  EXPECT_EQ(pc->video_mode(), 0x13);
  EXPECT_EQ(pc.video()[65535], 9);
  EXPECT_EQ(pc.video()[100], 7);
}

// The first 16 entries are the text colours, 16 to 31 a grey ramp, and the last eight black.
// Levels run from 0 to 63.
TEST(VideoBios, DefaultPaletteHasTheVgaLayout) {
  const platform::Palette& p = platform::kDefaultPalette;
  EXPECT_EQ(p[1], (platform::Rgb6{0, 0, 42}));
  EXPECT_EQ(p[7], (platform::Rgb6{42, 42, 42}));
  EXPECT_EQ(p[15], (platform::Rgb6{63, 63, 63}));
  EXPECT_EQ(p[16], (platform::Rgb6{0, 0, 0}));
  EXPECT_EQ(p[31], (platform::Rgb6{63, 63, 63}));
  EXPECT_EQ(p[32], (platform::Rgb6{0, 0, 63}));
  EXPECT_EQ(p[99], (platform::Rgb6{45, 63, 58}));
  // Starts at 17 because each grey is compared with the one before it; both ends of the ramp are
  // fixed above.
  for (int i = 17; i < 32; ++i) {
    EXPECT_EQ(p[static_cast<std::size_t>(i)].r, p[static_cast<std::size_t>(i)].g);  // a grey ramp
    EXPECT_GT(p[static_cast<std::size_t>(i)].r, p[static_cast<std::size_t>(i - 1)].r);
  }
  for (std::size_t i = 248; i < 256; ++i) EXPECT_EQ(p[i], (platform::Rgb6{0, 0, 0}));
}

// The offset is (y * 320 + x) mod 65536, with no clipping. For (65535, 1) that is 65855 - 65536 =
// 319, and for (0, 205) it is 65600 - 65536 = 64.
TEST(VideoBios, WritePixelWrapsEveryPositionIntoTheWindow) {
  struct Case {
    Word x, y;
    std::size_t offset;
  };
  const Case cases[] = {
      {0, 0, 0},         {319, 199, 63999},  {320, 0, 320},        {0, 200, 64000},
      {0, 205, 64},      {65535, 1, 319},    {65535, 0, 65535},    {65535, 65535, 65215},
  };
  for (const Case& c : cases) {
    // A new machine for each position, so the count of one non-zero byte below shows that the
    // pixel landed nowhere else.
    TestMachine pc;
    EnterMode13();
    VideoBios(0x0C00 | 0x5A, 0, c.x, c.y);
    EXPECT_EQ(pc.video()[c.offset], 0x5A) << c.x << "," << c.y;
    EXPECT_EQ(CountNonZero(pc.video(), platform::kVideoWindowBytes), 1) << c.x << "," << c.y;
    // Reading with the same coordinates must wrap the same way, or a program would not get back
    // the pixel it wrote.
    Registers read = VideoBios(0x0D00, 0, c.x, c.y);
    EXPECT_EQ(read.al(), 0x5A);
  }
}

TEST(VideoBios, WriteCharacterFillsItsCellAndLeavesTheCursor) {
  TestMachine pc;
  EnterMode13();
  // A background other than 0 makes the difference visible between clear glyph bits that are
  // written as 0 and bits that are skipped.
  std::fill_n(pc->video_window(), platform::kScreenBytes, Byte{0x33});
  VideoBios(0x0200, 0, 0, 0x0203);  // row 2, column 3
  // AL is the character, BL the colour and CX the number of copies. C5h has bit 7 set and is still
  // stored as a plain colour, not mixed with the 33h underneath.
  VideoBios(0x0900 | 'A', 0x00C5, 1);
  // The glyph of 'A': 30 78 cc cc fc cc cc 00, set bits in colour C5h, the rest 0.
  const Byte rows[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(pc.pixel(24 + x, 16 + y), (rows[y] & (0x80 >> x)) ? 0xC5 : 0) << x << "," << y;
  // Pixels 23 and 32 are the neighbours just outside the cell, which covers x from 24 to 31.
  EXPECT_EQ(pc.pixel(23, 16), 0x33);
  EXPECT_EQ(pc.pixel(32, 16), 0x33);
  // Unlike teletype output, this service leaves the cursor at the cell it wrote, so a caller has
  // to move it.
  EXPECT_EQ(pc->cursor(0).row, 2);
  EXPECT_EQ(pc->cursor(0).column, 3);
}

TEST(VideoBios, WriteCharacterCopiesWrapToTheNextRowAndPastTheScreen) {
  TestMachine pc;
  EnterMode13();
  // The last column, so the second of the two copies has no room left in this row.
  VideoBios(0x0200, 0, 0, 0x0027);  // row 0, column 39
  VideoBios(0x0900 | 219, 0x000F, 2);  // a full block, twice
  EXPECT_EQ(pc.pixel(312, 0), 0x0F);
  EXPECT_EQ(pc.pixel(0, 8), 0x0F);  // the second copy: column 0 of row 1
  // Two full blocks are 2 * 64 = 128 pixels, so nothing else was drawn.
  EXPECT_EQ(CountNonZero(pc.video(), platform::kVideoWindowBytes), 128);

  // Row 25 lies in the hidden bytes and wraps to the top: offsets (y*320+x) mod 65536.
  TestMachine below;
  // From here the calls reach `below`, the machine built last, although pc still exists.
  EnterMode13();
  // Pixel row 208 starts at 208 * 320 = 66560, which wraps to offset 1024, inside the visible
  // screen.
  VideoBios(0x0200, 0, 0, 0x1A00);  // row 26, column 0: y from 208
  VideoBios(0x0900 | 219, 0x000E, 1);
  for (std::uint32_t y = 208; y < 216; ++y)
    EXPECT_EQ(below.video()[(y * 320) % 65536], 0x0E) << y;
}

TEST(VideoBios, PageDoesNotMoveWhereMode13hDraws) {
  // Page 0's cursor places the character, whatever page BH names.
  for (Byte service : {Byte{0x09}, Byte{0x0A}}) {
    for (int page : {0, 1, 3, 7}) {
      TestMachine pc;
      EnterMode13();
      VideoBios(0x0200, 0x0000, 0, 0x0203);  // page 0: row 2, column 3
      // Page 1 gets a cursor of its own elsewhere, so drawing by the named page's cursor would put
      // the block at pixel (8, 8) and fail below.
      VideoBios(0x0200, 0x0100, 0, 0x0101);  // page 1: row 1, column 1
      // AH is the service and AL the block character; BH is the page under test and BL the colour
      // 7.
      VideoBios(static_cast<Word>(service << 8 | 219), static_cast<Word>(page << 8 | 7), 1);
      EXPECT_EQ(pc.pixel(24, 16), 7) << int{service} << " page " << page;
      EXPECT_EQ(CountNonZero(pc.video(), platform::kVideoWindowBytes), 64) << int{service} << " page " << page;
    }
  }
}

// Screen bytes that tell their row apart, hidden bytes marked.
void FillRows(TestMachine& pc) {
  // The values run from 1 to 200, so no row looks like a cleared one (0) or like the hidden bytes
  // (EEh). After a scroll, a pixel tells which row it came from.
  for (int y = 0; y < 200; ++y) std::fill_n(pc->video_window() + y * 320, 320, static_cast<Byte>(y + 1));
  std::fill_n(pc->video_window() + platform::kScreenBytes, platform::kVideoWindowBytes - platform::kScreenBytes,
              Byte{0xEE});
}

// The cell at (row, column) holds the glyph in `colour` on colour 0.
void ExpectGlyph(TestMachine& pc, int row, int column, Byte code, Byte colour, const char* what) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Bit 7 of a glyph row is its leftmost pixel, hence 80h shifted right by x.
      bool set = (platform::kFont8x8[code][static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
      // next check.
      ASSERT_EQ(pc.pixel(column * 8 + x, row * 8 + y), set ? colour : 0) << what << " " << x << "," << y;
    }
}

// The control characters move the cursor without drawing, except the tab, which writes blank cells
// up to the next multiple of 8: from column 5 that is three cells and column 8. A backspace moves
// back and erases nothing.
TEST(VideoBios, TeletypeInMode13hDrawsInBlAndMovesTheCursor) {
  struct Case {
    const char* name;
    int row, column;
    Byte character;
    int to_row, to_column;
    int cells_written;  // from the cursor on
  };
  const Case cases[] = {
      {"a letter", 3, 5, 'A', 3, 6, 1},        {"wrap after column 39", 3, 39, 'A', 4, 0, 1},
      {"carriage return", 3, 5, 0x0D, 3, 0, 0}, {"line feed", 3, 5, 0x0A, 4, 5, 0},
      {"backspace", 3, 5, 0x08, 3, 4, 0},       {"bell", 3, 5, 0x07, 3, 5, 0},
      {"tab: blank cells", 3, 5, 0x09, 3, 8, 3},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    EnterMode13();
    FillRows(pc);
    VideoBios(0x0200, 0, 0, static_cast<Word>(c.row << 8 | c.column));
    // BL = 05h is the colour that the glyph check expects; BH = 03h must not select a page.
    VideoBios(static_cast<Word>(0x0E00 | c.character), 0x0305);  // BH is ignored
    Registers cursor = VideoBios(0x0300);
    EXPECT_EQ(cursor.dh(), c.to_row) << c.name;
    EXPECT_EQ(cursor.dl(), c.to_column) << c.name;
    const Byte shown = c.character == 0x09 ? Byte{' '} : c.character;
    for (int i = 0; i < c.cells_written; ++i) ExpectGlyph(pc, c.row, c.column + i, shown, 0x05, c.name);
    // With a cell written in column 39 there is no next cell in the row to look at. Where no cell
    // is written, this checks the cursor's own cell: row 3 must still show 3 * 8 + 1 = 25.
    if (c.column + c.cells_written < 40) {
      EXPECT_EQ(pc.pixel((c.column + c.cells_written) * 8, c.row * 8), c.row * 8 + 1) << c.name << ": next cell";
    }
  }
}

// Both ways off the last row are tried: a line feed, and a letter in column 39 whose wrap would
// lead to row 25.
TEST(VideoBios, TeletypeInMode13hScrollsTheScreenAtRow25) {
  for (Byte character : {Byte{0x0A}, Byte{'A'}}) {
    TestMachine pc;
    EnterMode13();
    FillRows(pc);
    VideoBios(0x0200, 0, 0, character == 0x0A ? 0x1805 : 0x1827);
    VideoBios(static_cast<Word>(0x0E00 | character), 0x000C);
    Registers cursor = VideoBios(0x0300);
    // The cursor stays in row 24. The line feed keeps column 5, while the wrapped letter goes to
    // column 0.
    EXPECT_EQ(cursor.dx, character == 0x0A ? 0x1805 : 0x1800);
    for (int y = 0; y < 192; ++y) {
      if (character == 'A' && y >= 184) break;  // the glyph's row, checked below
      // The screen moved up by one cell of 8 pixel rows, so row y shows what FillRows put in row y
      // + 8, which is y + 9.
      ASSERT_EQ(pc.pixel(0, y), y + 9) << y;
    }
    // The row that comes in at the bottom is filled with colour 0, not with the colour in BL.
    for (int y = 192; y < 200; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(pc.pixel(x, y), 0) << x << "," << y;
    // The scroll must stop at the visible screen; pulling the hidden bytes up with it would put
    // EEh in the bottom row.
    for (std::size_t i = platform::kScreenBytes; i < platform::kVideoWindowBytes; ++i)
      ASSERT_EQ(pc.video()[i], 0xEE) << "hidden byte " << i;
    // The letter was drawn in row 24 before the scroll, so it ends up in row 23, still in column
    // 39.
    if (character == 'A') ExpectGlyph(pc, 23, 39, 'A', 0x0C, "scrolled glyph");
  }
}

// AH = 06h scrolls up and 07h down by AL cells. CX holds the upper left cell and DX the lower
// right, row in the high byte; both corners belong to the window.
TEST(VideoBios, ScrollInMode13hMovesAWindowOfCellsAndFillsWithBh) {
  struct Case {
    const char* name;
    Word ax, cx, dx;
    int top, left, bottom, right;  // cells of the window after clipping
    int lines;                     // 0: the whole window is filled
  };
  const Case cases[] = {
      {"up 1", 0x0601, 0x0102, 0x0305, 1, 2, 3, 5, 1},
      {"down 2", 0x0702, 0x0000, 0x0927, 0, 0, 9, 39, 2},
      {"AL 0 fills", 0x0700, 0x0102, 0x0305, 1, 2, 3, 5, 0},
      {"clipped to the screen", 0x0601, 0x1600, 0x6363, 22, 0, 24, 39, 1},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    EnterMode13();
    FillRows(pc);
    VideoBios(c.ax, 0x2A00, c.cx, c.dx);
    const bool up = (c.ax >> 8) == 0x06;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        int want = y + 1;
        if (x / 8 >= c.left && x / 8 <= c.right && y / 8 >= c.top && y / 8 <= c.bottom) {
          // The pixel row that the scroll moves to y. A source outside the window gives the fill
          // colour instead. With "up 1" on rows 1 to 3, y = 8 comes from 16 and shows 17, while y
          // = 24 would come from 32, beyond the window's last row 31, and shows 2Ah.
          const int from = up ? y + 8 * c.lines : y - 8 * c.lines;
          want = c.lines != 0 && from >= 8 * c.top && from < 8 * (c.bottom + 1) ? from + 1 : 0x2A;
        }
        ASSERT_EQ(pc.pixel(x, y), want) << c.name << " at " << x << "," << y;
      }
    }
    for (std::size_t i = platform::kScreenBytes; i < platform::kVideoWindowBytes; ++i)
      ASSERT_EQ(pc.video()[i], 0xEE) << c.name << ": hidden byte " << i;
  }
}

// Mode 13h stores pixels and no characters, so the service has to compare the cell with the font.
TEST(VideoBios, ReadCharacterInMode13hMatchesTheCellsPixelsToAGlyph) {
  TestMachine pc;
  EnterMode13();
  VideoBios(0x0200, 0, 0, 0x0102);
  VideoBios(0x0900 | 'A', 0x0009, 1);
  Registers regs = VideoBios(0x0800);
  // The whole of AX is compared, so AH must be 0: this mode has no attribute to report.
  EXPECT_EQ(regs.ax, 'A');
  VideoBios(0x0200, 0, 0, 0x0000);
  EXPECT_EQ(VideoBios(0x0800).ax, 0x00);  // an empty cell
  // Fills the first text row with one colour. Its value does not matter to the match, just that
  // the pixels are not 0, so the cell reads as the full block DBh.
  std::fill_n(pc->video_window(), 320 * 8, Byte{3});
  EXPECT_EQ(VideoBios(0x0800).ax, 0xDB);  // a full one
}

TEST(Console, InMode13hWritesWhiteOnBlackAndCaretCAfterCtrlBreak) {
  TestMachine pc;
  EnterMode13();
  FillRows(pc);
  platform::ConsoleWrite("Hi\n");
  ExpectGlyph(pc, 0, 0, 'H', 0x0F, "H");
  ExpectGlyph(pc, 0, 1, 'i', 0x0F, "i");
  EXPECT_EQ(VideoBios(0x0300).dx, 0x0100);  // the line feed returned to column 0
  // The press is only remembered; it takes effect at the next console output, which is why the
  // "^C" lands on the line after "Hi".
  pc->press_ctrl_break();
  EXPECT_THROW(platform::ConsoleNewLine(), platform::ProgramExit);
  ExpectGlyph(pc, 1, 0, '^', 0x0F, "^");
  ExpectGlyph(pc, 1, 1, 'C', 0x0F, "C");
  EXPECT_EQ(VideoBios(0x0300).dx, 0x0200);
  EXPECT_EQ(pc.console().text(), "Hi\n^C\n");
}

// BL goes in as 34h and must come back as it was, although BH next to it is overwritten with the
// page.
TEST(VideoBios, GetModeReportsMode13h) {
  TestMachine pc;
  EnterMode13();
  Registers regs = VideoBios(0x0F00, 0x1234);
  EXPECT_EQ(regs.al(), 0x13);
  EXPECT_EQ(regs.ah(), 40);
  EXPECT_EQ(regs.bh(), 0);
  EXPECT_EQ(regs.bl(), 0x34);
}

// Each register gets a value of its own, so swapping two of them would be noticed as well as
// changing one.
TEST(VideoBios, UnknownServiceReturnsEveryRegisterUnchanged) {
  TestMachine pc;
  EnterMode13();
  Registers regs;
  regs.ax = 0x4F02;
  regs.bx = 1;
  regs.cx = 2;
  regs.dx = 3;
  regs.bp = 4;
  regs.si = 5;
  regs.di = 6;
  regs.ds = 7;
  regs.es = 8;
  regs.flags = 9;
  Registers before = regs;
  platform::Intr(0x10, regs);
  EXPECT_EQ(regs, before);
  EXPECT_EQ(CountNonZero(pc.video(), platform::kVideoWindowBytes), 0);
}

// The entry keeps the registers as they were on entry; the expected size of 1 shows that building
// the machine adds nothing to the log.
TEST(VideoBios, InterruptLogRecordsTheRegistersGoingIn) {
  TestMachine pc;
  pc->record_interrupts(true);
  VideoBios(0x0C07, 0, 10, 20);
  ASSERT_EQ(pc->interrupt_log().size(), 1u);
  EXPECT_EQ(pc->interrupt_log()[0].number, 0x10);
  EXPECT_EQ(pc->interrupt_log()[0].in.cx, 10);
  EXPECT_EQ(pc->interrupt_log()[0].in.dx, 20);
}

// --- run-time start-up and the graphics system

TEST(RunTime, StartUpKeepsATextModeAndLeavesAnyOtherForMode3) {
  struct Case {
    Byte found, kept;
  };
  const Case cases[] = {{0x00, 0x00}, {0x02, 0x02}, {0x03, 0x03}, {0x07, 0x07},
                        {0x13, 0x03}, {0x12, 0x03}, {0x04, 0x03}};
  for (const Case& c : cases) {
    platform::MachineConfig config;
    config.initial_video_mode = c.found;
    TestMachine pc(config);
    // The marker tells a kept mode from one that was set again: a mode set replaces it with a
    // blank, 20h.
    pc->text_memory()[0] = 'k';
    platform::StartKeyboardAndConsole();
    EXPECT_EQ(pc->video_mode(), c.kept) << int{c.found};
    // A kept mode is not set again; the mode set clears the text screen.
    EXPECT_EQ(platform::PeekByte(0xB800, 0), c.found == c.kept ? 'k' : 0x20) << int{c.found};
  }
}

TEST(GraphicsSystem, CloseSetsTheTextModeAgainAsTheBiosDoes) {
  TestMachine pc;
  platform::SignedWord driver = platform::kDetect, mode = 0;
  platform::InitGraph(driver, mode, "");
  EnterMode13();
  // Leaves traces of use, a character in text memory and a moved cursor, that the mode set at the
  // close has to remove.
  pc->text_memory()[100] = 'x';
  VideoBios(0x0200, 0, 0, 0x0506);
  platform::CloseGraph();
  EXPECT_EQ(pc->video_mode(), 0x03);
  EXPECT_EQ(platform::PeekByte(0xB800, 100), 0x20);
  // Text memory alternates characters and attributes: even offset 100 is a blank, odd offset 101
  // the attribute 07h.
  EXPECT_EQ(platform::PeekByte(0xB800, 101), 0x07);
  EXPECT_EQ(VideoBios(0x0300).dx, 0);
  EXPECT_EQ(pc->palette()[0x3F], (platform::Rgb6{63, 63, 63}));
  EXPECT_EQ(pc->attribute_register(0x10), 0x0C);
}

// The mode to return to is noted when the graphics system opens. The program's own switch to 13h
// in between does not change it, so the close goes back to 07h and not to 12h.
TEST(GraphicsSystem, OpenEntersTheDriversModeAndCloseRestoresTheTextMode) {
  platform::MachineConfig config;
  config.initial_video_mode = 0x07;
  TestMachine pc(config);
  platform::SignedWord driver = platform::kDetect, mode = 0;
  platform::InitGraph(driver, mode, "");
  // With kDetect going in, both arguments are also results: the driver and the mode that were
  // chosen.
  EXPECT_EQ(driver, platform::kDriverVga);
  EXPECT_EQ(mode, platform::kModeVgaHigh);
  EXPECT_EQ(pc->graph_result(), 0);
  EXPECT_EQ(pc->video_mode(), 0x12);
  EnterMode13();
  platform::CloseGraph();
  EXPECT_EQ(pc->video_mode(), 0x07);
}

// Two failures with different codes: no adapter, or an adapter whose driver can't be found. As no
// text mode was noted, the close has nothing to restore.
TEST(GraphicsSystem, FailedOpenLeavesTheModeAndCloseDoesNothing) {
  struct Case {
    platform::Adapter adapter;
    bool driver_present;
    platform::SignedWord result;
  };
  const Case cases[] = {{platform::Adapter::None, true, platform::kGraphicsNotDetected},
                        {platform::Adapter::Vga, false, platform::kGraphicsDriverNotFound}};
  for (const Case& c : cases) {
    platform::MachineConfig config;
    config.adapter = c.adapter;
    config.graphics_driver_present = c.driver_present;
    TestMachine pc(config);
    platform::SignedWord driver = platform::kDetect, mode = 0;
    platform::InitGraph(driver, mode, "");
    EXPECT_EQ(pc->graph_result(), c.result);
    EXPECT_EQ(pc->video_mode(), 0x03);
    EnterMode13();
    platform::CloseGraph();
    EXPECT_EQ(pc->video_mode(), 0x13);  // the 320x200 mode stays
  }
}

TEST(GraphicsSystem, DetectReportsTheAdapterWithoutTouchingTheScreen) {
  struct Case {
    platform::Adapter adapter;
    platform::SignedWord driver, mode;
  };
  const Case cases[] = {{platform::Adapter::Vga, 9, 2}, {platform::Adapter::Ega, 3, 1},
                        {platform::Adapter::None, -2, 77}};
  for (const Case& c : cases) {
    platform::MachineConfig config;
    config.adapter = c.adapter;
    TestMachine pc(config);
    // 77 is a marker: without an adapter the driver becomes -2 and the mode argument is not
    // written at all.
    platform::SignedWord driver = 0, mode = 77;
    platform::DetectGraph(driver, mode);
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(pc->video_mode(), 0x03);
  }
}

// --- keyboard

TEST(Keyboard, KeyWithoutCharacterCodeGivesZeroThenItsScanCode) {
  TestMachine pc;
  pc->press_key({0, 0x3B});  // F1
  pc->press_key({'a', 0x1E});
  EXPECT_TRUE(platform::KeyWaiting());
  EXPECT_EQ(platform::NextKey(), 0);
  EXPECT_TRUE(platform::KeyWaiting());  // the scan code is still to be taken
  EXPECT_EQ(platform::NextKey(), 0x3B);
  EXPECT_EQ(platform::NextKey(), 'a');
  EXPECT_FALSE(platform::KeyWaiting());
}

// press_key reports a dropped key by returning false. The newest key is lost and the ones already
// held keep their order.
TEST(Keyboard, BufferHoldsFifteenKeysAndDropsTheRest) {
  TestMachine pc;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc->press_key({static_cast<Byte>('a' + i), 0}));
  EXPECT_FALSE(pc->press_key({'z', 0x2C}));
  std::string taken;
  while (platform::KeyWaiting()) taken += static_cast<char>(platform::NextKey());
  EXPECT_EQ(taken, "abcdefghijklmno");
}

// NextKey on an empty buffer polls until something comes. Without a cost for each poll the clock
// would stand still and the key at 5 ms would not be reached.
TEST(Keyboard, PollsCostTimeSoAWaitReachesATimedKey) {
  struct KeyAt : platform::Host {
    std::uint64_t on_time(platform::Machine& m) override {
      if (m.now_ns() >= 5'000'000 && !pressed) {
        pressed = true;
        m.press_key({'x', 0x2D});
      }
      // on_time returns when it wants to be called next, so after the press it must return kNever
      // to ask for no further call.
      return pressed ? platform::kNever : 5'000'000;
    }
    bool pressed = false;
  } host;
  TestMachine pc;
  pc->attach_host(&host);
  EXPECT_EQ(platform::NextKey(), 'x');
  EXPECT_GE(pc->now_ns(), 5'000'000u);
  // The key is taken within 100 microseconds, which bounds how coarse the polls may be.
  EXPECT_LT(pc->now_ns(), 5'100'000u);
}

// A wait is recognised by polling that goes on without a pause, and is reported once, not once for
// each poll. The host answers it from inside the report.
TEST(Keyboard, KeyWaitIsReportedOnceWhenTheProgramKeepsPolling) {
  struct Counter : platform::Host {
    void on_key_wait(platform::Machine& m) override {
      ++waits;
      m.press_key({'k', 0x25});
    }
    int waits = 0;
  } host;
  TestMachine pc;
  pc->attach_host(&host);
  // A few single looks at the keyboard, with drawing between, are no wait.
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(platform::KeyWaiting());
    platform::WaitMs(1);
  }
  EXPECT_EQ(host.waits, 0);
  EXPECT_EQ(platform::NextKey(), 'k');
  EXPECT_EQ(host.waits, 1);
}


// Whatever the program reads the keyboard with counts as a read; drawing, pauses and the
// other ports do not.
TEST(Keyboard, EveryWayOfReadingTheKeyboardCountsAsARead) {
  using testing_support::Interrupt;
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas capture nothing and reach the current machine through
    // the global calls.
    void (*read)();
    bool reads;
  };
  const Case cases[] = {
      {"KeyWaiting", [] { platform::KeyWaiting(); }, true},
      {"NextKey", [] { platform::NextKey(); }, true},
      {"interrupt 16h AH=00h", [] { Interrupt(0x16, 0x0000); }, true},
      {"interrupt 16h AH=01h", [] { Interrupt(0x16, 0x0100); }, true},
      {"interrupt 16h AH=02h", [] { Interrupt(0x16, 0x0200); }, true},
      {"interrupt 16h AH=11h", [] { Interrupt(0x16, 0x1100); }, true},
      {"port 60h", [] { platform::InPort(0x60); }, true},
      {"port 3DAh", [] { platform::InPort(0x3DA); }, false},
      {"a pause", [] { platform::WaitMs(5); }, false},
      {"drawing", [] { platform::ChargeVideoWrites(100); }, false},
      {"the mouse", [] { Interrupt(0x33, 0x0003); }, false},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    // Pressed beforehand so that NextKey and AH = 00h return at once instead of waiting for a key
    // that no host would send.
    pc->press_key({0, 0x48});  // Up: a key for the reads that take one
    const std::uint64_t before = pc->keyboard_reads();
    c.read();
    // The two sides must agree, so a row marked false fails if it raises the count, just as a row
    // marked true fails if it does not.
    EXPECT_EQ(pc->keyboard_reads() > before, c.reads) << c.what;
  }
  // NextKey's second code of an extended key is read without a poll.
  TestMachine pc;
  pc->press_key({0, 0x48});
  platform::NextKey();
  // Taken after the first code was read, so the rise can come from the second call alone.
  const std::uint64_t before = pc->keyboard_reads();
  EXPECT_EQ(platform::NextKey(), 0x48);
  EXPECT_GT(pc->keyboard_reads(), before);
}
// The a was pressed before the break and is thrown away with the rest of the buffer. KeyWaiting
// itself does not end the program; the read does.
TEST(Keyboard, CtrlBreakEndsAtTheNextKeyReadWithCaretC) {
  TestMachine pc;
  pc->press_key({'a', 0x1E});
  pc->press_ctrl_break();
  EXPECT_TRUE(platform::KeyWaiting());
  try {
    platform::NextKey();
    FAIL() << "Ctrl-Break did not end the program";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_EQ(pc.console().text(), "^C\n");
  EXPECT_EQ(pc->keys_buffered(), 0u);  // the buffer was emptied
}

TEST(Keyboard, CtrlBreakEndsAtTheNextConsoleOutput) {
  TestMachine pc;
  pc->press_ctrl_break();
  EXPECT_THROW(
      {
        try {
          platform::ConsoleNewLine();
        } catch (const platform::ProgramExit& exit) {
          EXPECT_EQ(exit.code, 255);
          throw;
        }
      },
      platform::ProgramExit);
  EXPECT_EQ(pc.console().text(), "^C\n");
}

// --- clock

TEST(Clock, WaitMsIsExactAndRetracesFallAt70086MilliHertz) {
  struct Retraces : platform::Host {
    void on_retrace(platform::Machine& m) override { times.push_back(m.now_ns()); }
    std::vector<std::uint64_t> times;
  } host;
  TestMachine pc;
  pc->attach_host(&host);
  platform::WaitMs(600);
  EXPECT_EQ(pc->now_ns(), 600'000'000u);
  platform::WaitMs(400);
  EXPECT_EQ(pc->now_ns(), 1'000'000'000u);
  EXPECT_EQ(host.times.size(), 70u);  // 70.086 retraces a second
  EXPECT_EQ(platform::RetraceTimeNs(70086), 1'000'000'000'000u);
  // Retrace k falls at k * 10^12 / 70086 ns, rounded down: the first at 14268184.8, hence
  // 14268184. Computing each from k keeps the fraction from adding up as an error.
  EXPECT_EQ(platform::RetraceTimeNs(1), 14'268'184u);
  // Far into a long run, where k * 10^12 alone would overflow 64 bits.
  EXPECT_EQ(platform::RetraceTimeNs(70086ull * 300'000), 300'000'000'000'000'000u);
  EXPECT_EQ(platform::RetraceTimeNs(70086ull * 300'000 + 1), 300'000'000'000'000'000u + 14'268'184u);
}

// Writes charged before they are made may never carry the clock to an event, which would
// then see the screen without them: the first retrace falls at 14 268 184 ns.
TEST(Clock, WritesAreChargedAheadOnlyShortOfTheNextEvent) {
  // The host counts retraces, to show that charging ahead reports none of them.
  struct Retraces : platform::Host {
    void on_retrace(platform::Machine&) override { ++seen; }
    int seen = 0;
  } host;
  platform::MachineConfig config;
  config.pace.video_write_ns = 1000;
  TestMachine pc(config);
  pc->attach_host(&host);
  // At 1000 ns a write, 14268 writes end at 14268000 ns, 184 ns short of the retrace, and one more
  // would pass it.
  EXPECT_EQ(platform::VideoWritesBeforeEvent(), 14'268u);
  EXPECT_FALSE(platform::ChargeVideoWritesAhead(14'269));  // would reach 14 269 000 ns
  // A refused charge takes no time at all, so the caller can draw in smaller steps from an
  // unchanged clock.
  EXPECT_EQ(pc->now_ns(), 0u);
  EXPECT_TRUE(platform::ChargeVideoWritesAhead(14'268));
  EXPECT_EQ(pc->now_ns(), 14'268'000u);
  EXPECT_EQ(platform::VideoWritesBeforeEvent(), 0u);
  EXPECT_FALSE(platform::ChargeVideoWritesAhead(1));
  platform::ChargeVideoWrites(1);  // reaches the retrace, which is reported
  EXPECT_EQ(host.seen, 1);
  // The - 1 keeps the writes strictly before the event: from 14269000 ns to the second retrace at
  // 28536369 ns there is room for 14267.
  EXPECT_EQ(platform::VideoWritesBeforeEvent(), (platform::RetraceTimeNs(2) - 14'269'000u - 1) / 1000);
  pc->attach_host(nullptr);
}

// The request just sets the stop; the program ends at its next call that passes time, here a
// pause.
TEST(Clock, StopRequestEndsTheProgramWithCode255) {
  TestMachine pc;
  pc->request_stop();
  try {
    platform::WaitMs(100);
    FAIL() << "the stop was not seen";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
}

// --- random numbers, command line, formatting, console

TEST(RunTime, RandomBelowStaysInRangeAndZeroGivesZero) {
  TestMachine pc;
  // A range of 0 has no valid result, so it gives 0 instead of dividing by it.
  EXPECT_EQ(platform::RandomBelow(0), 0);
  EXPECT_EQ(platform::RandomBelow(1), 0);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 7000; ++i) {
    Word r = platform::RandomBelow(7);
    ASSERT_LT(r, 7);
    ++seen[r];
  }
  // Each value is expected about 1000 times in 7000 draws; 700 leaves wide room for chance and
  // still catches a lopsided generator.
  for (int count : seen) EXPECT_GT(count, 700);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(platform::RandomBelow(65535), 65535);
}

// The seed comes from the virtual clock, so runs with equal waits repeat each other, while a
// single millisecond more gives another sequence.
TEST(RunTime, SeedRandomFollowsTheClock) {
  auto sequence = [](std::uint64_t wait_ms) {
    // A new machine for each call starts its clock at zero, so the wait alone decides the seed.
    TestMachine pc;
    platform::WaitMs(static_cast<Word>(wait_ms));
    platform::SeedRandom();
    std::vector<Word> values;
    for (int i = 0; i < 8; ++i) values.push_back(platform::RandomBelow(1000));
    return values;
  };
  EXPECT_EQ(sequence(10), sequence(10));
  EXPECT_NE(sequence(10), sequence(11));
}

// Blanks and tabs both separate words, and those before the first are skipped. "/bx" is one word
// and must not be taken for "/b".
TEST(RunTime, FirstArgumentIsTheFirstBlankSeparatedWord) {
  struct Case {
    const char* line;
    const char* first;
  };
  const Case cases[] = {{"", ""}, {"/b", "/b"}, {"/b x", "/b"}, {"  x /b", "x"}, {"/bx", "/bx"},
                        {"\t-b\t", "-b"}};
  for (const Case& c : cases) {
    platform::MachineConfig config;
    config.command_line = c.line;
    TestMachine pc(config);
    EXPECT_EQ(platform::FirstArgument(), c.first) << '"' << c.line << '"';
  }
}

// The width is a minimum: 12345 in a field of 3 keeps all its digits, so a column can grow wider
// than planned.
TEST(RunTime, FormatNumberPadsOnTheLeftAndNeverCuts) {
  EXPECT_EQ(platform::FormatNumber(17, 3), " 17");
  EXPECT_EQ(platform::FormatNumber(248, 3), "248");
  EXPECT_EQ(platform::FormatNumber(5, 3), "  5");
  EXPECT_EQ(platform::FormatNumber(12345, 3), "12345");
  EXPECT_EQ(platform::FormatNumber(0, 0), "0");
}

TEST(Console, OutputErrorEndsTheProgramAtTheLineEnd) {
  TestMachine pc;
  platform::ConsoleWrite("first");
  platform::ConsoleNewLine();
  // Set after the first line is out, so that "first" stays in the console's text and the second
  // line is lost as a whole.
  pc.console().fail_writes();
  platform::ConsoleWrite("second");  // the failure is noted, not yet acted on
  try {
    platform::ConsoleNewLine();
    FAIL() << "the output error was not reported";
  } catch (const platform::ProgramExit& exit) {
    // Any code but 0 will do; the reason is in the message, in the words of the system error.
    EXPECT_NE(exit.code, 0);
    EXPECT_NE(exit.message.find("No space left on device"), std::string::npos);
  }
  EXPECT_EQ(pc.console().text(), "first\n");
}

// Shows and hides are counted, but shows don't pile up: after two shows a single hide makes the
// pointer vanish, and one more show brings it back.
TEST(MouseDriver, PointerStartsHiddenAndShowUndoesOneHide) {
  platform::MachineConfig config;
  config.mouse_driver = true;
  TestMachine pc(config);
  auto mouse = [](Word function) {
    Registers regs;
    regs.ax = function;
    platform::Intr(0x33, regs);
    return regs;
  };
  // Function 0 resets the driver and tells that there is one: FFFFh in AX and the number of
  // buttons in BX.
  Registers reset = mouse(0);
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 3);
  EXPECT_FALSE(pc->mouse_pointer_shown());
  mouse(1);
  EXPECT_TRUE(pc->mouse_pointer_shown());
  mouse(1);  // a show beyond the hides changes nothing
  mouse(2);
  EXPECT_FALSE(pc->mouse_pointer_shown());
  mouse(1);
  EXPECT_TRUE(pc->mouse_pointer_shown());
}

// The AX of 0 that went in comes back, where a driver would have put FFFFh; this is how a program
// finds that it has no mouse.
TEST(MouseDriver, WithoutADriverTheRegistersComeBackUnchanged) {
  TestMachine pc;
  Registers regs;  // AX = 0: reset
  regs.bx = 0x1234;
  platform::Intr(0x33, regs);
  EXPECT_EQ(regs.ax, 0);
  EXPECT_EQ(regs.bx, 0x1234);
}

// The two addresses lie outside the data segment: the model byte near the top of the BIOS area and
// the video window at A000h.
TEST(Memory, ModelByteAndVideoWindowAreInTheAddressSpace) {
  platform::MachineConfig config;
  config.model_byte = 0xFB;
  TestMachine pc(config);
  pc->video_window()[0x1234] = 0x42;
  EXPECT_EQ(platform::PeekByte(0xF000, 0xFFFE), 0xFB);
  EXPECT_EQ(platform::PeekByte(0xA000, 0x1234), 0x42);
}

}  // namespace

TEST(Memory, ABlockWriteLandsAsItsBytesOneByOneWould) {
  // In the data area, across its end (the offset wraps within the segment), and in the
  // video window, which counts as a change of the screen.
  struct Case {
    Word segment;
    Word offset;
  };
  // From FFFEh the five bytes go to FFFEh, FFFFh and then 0000h to 0002h of the same segment.
  // F9FEh is offset 63998, so that block covers the last two visible pixels and three hidden
  // bytes.
  const Case cases[] = {{platform::kDataSegment, 0x0100}, {platform::kDataSegment, 0xFFFE}, {0xA000, 0xF9FE}};
  const Byte bytes[] = {1, 2, 3, 4, 5};
  for (const Case& c : cases) {
    // Two separate machines get the same bytes by the two ways, so that neither write can hide a
    // mistake of the other.
    platform::Machine block, single;
    // Read before the write and compared straight after it, so that just the block write can
    // account for a difference.
    const std::uint64_t changes = block.direct_access().screen_changes;
    block.poke_block(c.segment, c.offset, bytes, 5);
    const bool screen_changed = block.direct_access().screen_changes != changes;
    // The cast cuts the sum to 16 bits, which gives the wrap within the segment that the block
    // write has to match.
    for (Word i = 0; i < 5; ++i) single.poke(c.segment, static_cast<Word>(c.offset + i), bytes[i]);
    for (Word i = 0; i < 5; ++i) {
      const Word offset = static_cast<Word>(c.offset + i);
      EXPECT_EQ(block.peek(c.segment, offset), single.peek(c.segment, offset)) << c.segment << ':' << offset;
      EXPECT_EQ(block.peek(c.segment, offset), bytes[i]);
    }
    // The check works both ways: a write to the data segment must leave the count alone, or a
    // screen that did not change would count as changed.
    EXPECT_EQ(screen_changed, c.segment == 0xA000);
  }
}
