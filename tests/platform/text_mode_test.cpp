// The 80x25 colour text mode: its mode set, the video services on its buffer, the
// teletype, and the console writing on the screen in text mode and in mode 13h.
#include <gtest/gtest.h>

#include <string>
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

// One cell of the text buffer as it lies in memory: the character byte first, its attribute byte
// after it. Equality and printing are there for the GoogleTest comparisons below.
struct Cell {
  Byte character = 0;
  Byte attribute = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Cell& c) {
    // The casts to int make the bytes print as numbers; as plain bytes they would go out as raw
    // characters, control codes among them.
    return os << "(" << int{c.character} << ", " << int{c.attribute} << ")";
  }
};

// A space in light grey on black: what a mode set fills the buffer with, and what the teletype's
// scroll leaves on the bottom row.
constexpr Cell kBlank{0x20, 0x07};

// Byte offset of a cell in segment B800h. Pages are 4096 bytes apart but their cells take only 80
// * 25 * 2 = 4000, so 96 bytes lie between pages. Nothing is clipped: Offset(2, 1, 1) is 8192 +
// 162 = 8354, and a row past 24 runs on towards the next page.
std::size_t Offset(int page, int row, int column) {
  return static_cast<std::size_t>(page * 0x1000 + (row * 80 + column) * 2);
}

// Reads through segment B800h, as a program would, while Put writes through text_memory(), so a
// test that uses both also shows that the two reach the same bytes.
Cell At(int page, int row, int column) {
  const Word offset = static_cast<Word>(Offset(page, row, column));
  return Cell{platform::PeekByte(0xB800, offset), platform::PeekByte(0xB800, static_cast<Word>(offset + 1))};
}

// Stores straight into the buffer and goes past the video services, so the cursor stays where it
// was.
void Put(TestMachine& pc, int page, int row, int column, Cell cell) {
  Byte* memory = pc->text_memory() + Offset(page, row, column);
  memory[0] = cell.character;
  memory[1] = cell.attribute;
}

// Every cell of a page gets its own character and attribute, so that moves show.
Cell Marked(int row, int column) {
  // Rows 0 to 24 give characters 30h to 48h and columns 0 to 79 give the attribute, so no two
  // cells of a page are alike and none equals kBlank.
  return Cell{static_cast<Byte>('0' + row), static_cast<Byte>(column)};
}
void MarkPage(TestMachine& pc, int page) {
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) Put(pc, page, row, column, Marked(row, column));
}

// Interrupt 10h service 02h: page in BH, row in DH, column in DL. Row and column share one word,
// so each must fit a byte; 255, 255 gives DX = FFFFh.
void SetCursor(int page, int row, int column) {
  VideoBios(0x0200, static_cast<Word>(page << 8), 0, static_cast<Word>(row << 8 | column));
}

// Memory words have their low byte first. The shift binds tighter than the or, so only the second
// byte moves up.
Word PeekWord(Word segment, Word offset) {
  return static_cast<Word>(platform::PeekByte(segment, offset) |
                           platform::PeekByte(segment, static_cast<Word>(offset + 1)) << 8);
}

// The CRT controller keeps its 16-bit values the other way round from memory: the high byte is in
// the lower register. 0Ch reads the display start and 0Eh the cursor location, both counted in
// cells, not bytes.
Word CrtcWord(TestMachine& pc, Byte high) {
  return static_cast<Word>(pc->crtc_register(high) << 8 | pc->crtc_register(static_cast<Byte>(high + 1)));
}

// --- the mode set

TEST(TextModeSet, FillsAllEightPagesAndSetsTheBiosDataArea) {
  TestMachine pc;
  // Mode 13h, the 5Ah fill and the moved cursor spoil the starting state, so that what is checked
  // below must come from the mode set itself and cannot be left over from the start.
  VideoBios(0x0013);
  std::fill_n(pc->text_memory(), platform::kTextMemoryBytes, Byte{0x5A});
  SetCursor(0, 3, 4);
  VideoBios(0x0003);
  // Runs over the whole buffer, so the 96 bytes after each page's cells must be filled too.
  for (std::size_t i = 0; i < platform::kTextMemoryBytes; i += 2) {
    ASSERT_EQ(pc->text_memory()[i], 0x20) << i;
    ASSERT_EQ(pc->text_memory()[i + 1], 0x07) << i;
  }
  struct Field {
    Word offset;
    int size;
    Word value;
  };
  // Offsets in segment 0040h. The words at 4Ah and 4Ch are the 80 columns and the 1000h bytes of a
  // page that Offset counts with; 50h is page 0's cursor and 60h the cursor shape.
  const Field fields[] = {{0x49, 1, 0x03},   {0x4A, 2, 0x0050}, {0x4C, 2, 0x1000}, {0x4E, 2, 0x0000},
                          {0x50, 2, 0},      {0x5E, 2, 0},      {0x60, 2, 0x0607}, {0x62, 1, 0x00},
                          {0x63, 2, 0x03D4}, {0x65, 1, 0x29},   {0x66, 1, 0x30},   {0x84, 1, 0x18},
                          {0x85, 2, 0x0010}, {0x87, 1, 0x60},   {0x88, 1, 0x09},   {0x89, 1, 0x51},
                          {0x8A, 1, 0x0B}};
  for (const Field& f : fields) {
    // A one-byte field must be read alone, or its neighbour comes with it: a word read at 49h
    // would give 5003h, the mode 03h with the low byte of the column count above it.
    Word value = f.size == 1 ? platform::PeekByte(0x0040, f.offset) : PeekWord(0x0040, f.offset);
    EXPECT_EQ(value, f.value) << "0040:" << std::hex << f.offset;
  }
  // Only bits 4 and 5 of this word tell the video mode; the others are masked off and left
  // unchecked.
  EXPECT_EQ(PeekWord(0x0040, 0x10) & 0x30, 0x20);  // 80x25 colour
  Registers mode = VideoBios(0x0F00);
  // AH is the 80 columns, AL the mode.
  EXPECT_EQ(mode.ax, 0x5003);
  EXPECT_EQ(mode.bh(), 0);
  Registers cursor = VideoBios(0x0300);
  EXPECT_EQ(cursor.cx, 0x0607);
  EXPECT_EQ(cursor.dx, 0x0000);
}

// Mode 13h is set first because it loads all 256 DAC entries; entries 64 and up that still hold
// its colours afterwards show that the text mode set writes only the first 64.
TEST(TextModeSet, LoadsTheRegistersTheFontAndTheFirst64DacEntries) {
  TestMachine pc;
  // At power-on the entries above 63 are black; after mode 13h they keep its palette.
  EXPECT_EQ(pc->palette()[200], (platform::Rgb6{0, 0, 0}));
  VideoBios(0x0013);
  VideoBios(0x0003);
  for (std::size_t i = 64; i < 256; ++i) EXPECT_EQ(pc->palette()[i], platform::kDefaultPalette[i]) << i;
  // The 16 text colours, and an entry that no palette register picks.
  const std::pair<std::size_t, platform::Rgb6> dac[] = {
      {0x00, {0, 0, 0}},    {0x01, {0, 0, 42}},   {0x07, {42, 42, 42}}, {0x14, {42, 21, 0}},
      {0x38, {21, 21, 21}}, {0x3C, {63, 21, 21}}, {0x3F, {63, 63, 63}}, {0x2A, {21, 42, 21}}};
  for (const auto& [index, rgb] : dac) EXPECT_EQ(pc->palette()[index], rgb) << index;

  // Registers 00h to 0Fh map the 16 text colours to DAC indices, so colour 6 goes through entry
  // 14h and colours 8 to 15 through 38h to 3Fh. Register 10h, here 0Ch, has the blink bit (8) and
  // the line graphics bit (4) set.
  const Byte attributes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                             0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
  for (Byte i = 0; i < 21; ++i) EXPECT_EQ(pc->attribute_register(i), attributes[i]) << int{i};
  // Registers 0Ah and 0Bh hold 0Dh and 0Eh, the default cursor shape 0607h converted for the
  // 16-line cell.
  const Byte crtc[] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
                       0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
  for (Byte i = 0; i < 25; ++i) EXPECT_EQ(pc->crtc_register(i), crtc[i]) << int{i};

  // Code c at 32*c of the character generator, the other 16 bytes of the slot 0.
  const auto& generator = pc->character_generator();
  for (std::size_t code = 0; code < 256; ++code)
    for (std::size_t line = 0; line < 32; ++line)
      ASSERT_EQ(generator[code * 32 + line], line < 16 ? platform::kFont8x16[code][line] : 0) << code;
  // The loop above only compares the generator with the font table; these two checks pin the table
  // itself, by the full block and by one row of the letter A.
  EXPECT_EQ(platform::kFont8x16[0xDB], (platform::Glyph8x16{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(platform::kFont8x16['A'][7], 0xFE);
}

// Blink is held in two places that must agree: 0Ch against 04h differs in bit 3, 29h against 09h
// in bit 5. Each case runs its calls on a new machine and then reads both.
TEST(TextColours, BlinkOrIntensityIsModeControlBit3AndBdaBit5AndEveryModeSetRestoresBlink) {
  struct Case {
    const char* name;
    std::vector<Word> calls;  // interrupt 10h: AX, BX pairs
    Byte mode_control;        // attribute controller 10h
    Byte bda_65h;
  };
  const Case cases[] = {
      {"after the mode set", {}, 0x0C, 0x29},
      {"intensity", {0x1003, 0x0000}, 0x04, 0x09},
      {"intensity, then blink", {0x1003, 0x0000, 0x1003, 0x0001}, 0x0C, 0x29},
      {"intensity twice", {0x1003, 0x0000, 0x1003, 0x0000}, 0x04, 0x09},
      {"intensity, then the mode set", {0x1003, 0x0000, 0x0003, 0x0000}, 0x0C, 0x29},
      {"intensity, mode 13h and back", {0x1003, 0x0000, 0x0013, 0x0000, 0x0003, 0x0000}, 0x0C, 0x29},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    // Takes the list two words at a time. Testing i + 1 against the size also holds for the empty
    // list, where size() - 1 would wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < c.calls.size(); i += 2) VideoBios(c.calls[i], c.calls[i + 1]);
    EXPECT_EQ(pc->attribute_register(0x10), c.mode_control) << c.name;
    EXPECT_EQ(platform::PeekByte(0x0040, 0x0065), c.bda_65h) << c.name;
  }
  // In mode 13h the call sets the same two bits and nothing else.
  TestMachine pc;
  VideoBios(0x0013);
  // The values mode 13h leaves are the baseline, so the checks below show that the other bits of
  // both bytes stay as they were.
  const Byte mode_control = pc->attribute_register(0x10);
  const Byte bda = platform::PeekByte(0x0040, 0x0065);
  VideoBios(0x1003, 0x0001);
  EXPECT_EQ(pc->attribute_register(0x10), mode_control | 0x08);
  EXPECT_EQ(platform::PeekByte(0x0040, 0x0065), bda | 0x20);
  VideoBios(0x1003, 0x0000);
  EXPECT_EQ(pc->attribute_register(0x10), mode_control & ~0x08);
  EXPECT_EQ(platform::PeekByte(0x0040, 0x0065), bda & ~0x20);
  EXPECT_EQ(pc->video_mode(), 0x13);
}

// Bit 7 of the mode number asks for the memory to be kept: 83h leaves the cell on page 2 alone,
// comes back in AL, and turns 60h at 0040:0087 into E0h. The plain mode set after it clears the
// buffer and that bit again.
TEST(TextModeSet, Bit7KeepsMemoryAndShowsInGetMode) {
  TestMachine pc;
  Put(pc, 2, 3, 4, Cell{'k', 0x4E});
  VideoBios(0x0083);
  EXPECT_EQ(At(2, 3, 4), (Cell{'k', 0x4E}));
  EXPECT_EQ(VideoBios(0x0F00).ax, 0x5083);
  EXPECT_EQ(platform::PeekByte(0x0040, 0x87), 0xE0);
  VideoBios(0x0003);
  EXPECT_EQ(At(2, 3, 4), kBlank);
  EXPECT_EQ(platform::PeekByte(0x0040, 0x87), 0x60);
}

// --- cursor, shape and pages

TEST(TextCursor, SetCursorStoresAnyPositionAndMovesTheHardwareCursorOfTheActivePage) {
  struct Case {
    int page, row, column;
    Word hardware;  // the CRT controller's cursor location afterwards
  };
  // Positions off the screen are stored unclipped, and the hardware location is still row * 80 +
  // column: 30, 90 gives 2490.
  const Case cases[] = {{0, 5, 7, 5 * 80 + 7}, {0, 30, 90, 30 * 80 + 90}, {0, 255, 255, 255 * 80 + 255},
                        {3, 2, 1, 0}};  // page 3 is not shown: the hardware cursor stays
  for (const Case& c : cases) {
    TestMachine pc;
    SetCursor(c.page, c.row, c.column);
    Registers got = VideoBios(0x0300, static_cast<Word>(c.page << 8));
    EXPECT_EQ(got.dh(), c.row);
    EXPECT_EQ(got.dl(), c.column);
    // Each page has a word from 50h on, with the column in the low byte and the row in the high
    // one, just as in DX.
    EXPECT_EQ(platform::PeekByte(0x0040, static_cast<Word>(0x50 + 2 * c.page)), c.column);  // column first
    EXPECT_EQ(CrtcWord(pc, 0x0E), c.hardware) << c.row << "," << c.column;
  }
}

// The page number is not checked against the eight pages. Column 34h lands at 60h and row 12h at
// 61h, which service 03h then returns as the shape 1234h.
TEST(TextCursor, PageEightLandsOnTheCursorShapeWord) {
  TestMachine pc;
  SetCursor(8, 0x12, 0x34);  // deliberate on that PC: 50h + 2*8 is the shape word
  EXPECT_EQ(VideoBios(0x0300).cx, 0x1234);
}

// Shapes given for an eight-line cell are stretched to sixteen lines: an end line of 3 becomes 7,
// and 0007h becomes the full block 0 to 0Fh. 0607h becomes 0Dh to 0Eh, while 0D0Eh, already past
// eight lines, goes through unchanged. 2000h keeps bit 5 in the start register, which hides the
// cursor.
TEST(TextCursor, ShapeIsKeptAsGivenAndConvertedForTheSixteenLineCell) {
  struct Case {
    Word shape;
    Byte start_register, end_register;  // CRT controller 0Ah and 0Bh
  };
  const Case cases[] = {{0x0607, 0x0D, 0x0E}, {0x0007, 0x00, 0x0F}, {0x2000, 0x20, 0x01},
                        {0x0D0E, 0x0D, 0x0E}, {0x0003, 0x00, 0x07}};
  for (const Case& c : cases) {
    TestMachine pc;
    VideoBios(0x0100, 0, c.shape);
    // The program gets back the shape it gave; the conversion shows in the CRT controller only.
    EXPECT_EQ(VideoBios(0x0300).cx, c.shape);
    EXPECT_EQ(pc->crtc_register(0x0A), c.start_register) << std::hex << c.shape;
    EXPECT_EQ(pc->crtc_register(0x0B), c.end_register) << std::hex << c.shape;
  }
}

// The cursor is set while page 3 is hidden, so it is only remembered until the page is selected.
// The start is 3000h in bytes at 0040:004E but 1800h in the CRT controller, which counts cells of
// two bytes.
TEST(TextPages, SelectPageMovesTheDisplayStartAndTheHardwareCursor) {
  TestMachine pc;
  SetCursor(3, 4, 5);
  VideoBios(0x0503);
  EXPECT_EQ(pc->active_page(), 3);
  EXPECT_EQ(platform::PeekByte(0x0040, 0x62), 3);
  EXPECT_EQ(PeekWord(0x0040, 0x4E), 0x3000);
  EXPECT_EQ(CrtcWord(pc, 0x0C), 0x1800);
  EXPECT_EQ(CrtcWord(pc, 0x0E), 0x1800 + 4 * 80 + 5);
  EXPECT_EQ(VideoBios(0x0F00).bh(), 3);
  SetCursor(3, 0, 1);  // the active page's cursor moves the hardware cursor
  EXPECT_EQ(CrtcWord(pc, 0x0E), 0x1801);
  VideoBios(0x0508);  // not a page: nothing changes
  EXPECT_EQ(pc->active_page(), 3);
}

// --- reading, writing and scrolling

TEST(TextServices, ReadGivesTheCellAtThePagesCursor) {
  TestMachine pc;
  Put(pc, 2, 7, 9, Cell{'q', 0x3C});
  SetCursor(2, 7, 9);
  // BH = 2 names a page that is not shown, so the cell must be found by that page's own cursor and
  // not by the active page's.
  Registers got = VideoBios(0x0800, 0x0200);
  EXPECT_EQ(got.al(), 'q');
  EXPECT_EQ(got.ah(), 0x3C);
}

// The count runs on through memory and stops at neither row nor page end. From row 24, column 79
// at offset 3998 the second copy goes to 4000, in the gap before page 1 at 4096.
TEST(TextServices, WriteCharacterCopiesRunOnFromThePagesCursor) {
  struct Case {
    const char* name;
    Byte service;  // 09h writes the attribute, 0Ah keeps it
    int page, row, column;
    Word count;
    std::vector<std::size_t> written;  // offsets of the cells that change, in B800h
  };
  const Case cases[] = {
      {"one", 0x09, 0, 3, 4, 1, {Offset(0, 3, 4)}},
      {"none", 0x09, 0, 3, 4, 0, {}},
      {"into the next row", 0x09, 0, 0, 78, 3, {Offset(0, 0, 78), Offset(0, 0, 79), Offset(0, 1, 0)}},
      {"a page not shown", 0x09, 2, 1, 1, 1, {Offset(2, 1, 1)}},
      {"past the page's end", 0x09, 0, 24, 79, 2, {Offset(0, 24, 79), 4000}},
      {"character only", 0x0A, 1, 0, 0, 2, {Offset(1, 0, 0), Offset(1, 0, 1)}},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    SetCursor(c.page, c.row, c.column);
    VideoBios(static_cast<Word>(c.service << 8 | 'W'), static_cast<Word>(c.page << 8 | 0x1F), c.count);
    // Both services are given 1Fh in BL; 0Ah must ignore it, so its cells keep the 07h of the mode
    // set.
    const Byte attribute = c.service == 0x09 ? 0x1F : 0x07;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < platform::kTextMemoryBytes; i += 2) {
      // A cell that still looks as the mode set left it counts as untouched. No written cell can
      // be missed this way, since W is not a space.
      if (pc->text_memory()[i] == 0x20 && pc->text_memory()[i + 1] == 0x07) continue;
      ++changed;
      EXPECT_NE(std::find(c.written.begin(), c.written.end(), i), c.written.end()) << c.name << ": " << i;
      EXPECT_EQ(pc->text_memory()[i], 'W') << c.name;
      EXPECT_EQ(pc->text_memory()[i + 1], attribute) << c.name;
    }
    // The search above rejects a cell that should not have changed; the equal count shows that
    // none of the expected ones was left out.
    EXPECT_EQ(changed, c.written.size()) << c.name;
    Registers cursor = VideoBios(0x0300, static_cast<Word>(c.page << 8));
    EXPECT_EQ(cursor.dh(), c.row) << c.name;  // the cursor stays
    EXPECT_EQ(cursor.dl(), c.column) << c.name;
  }
}

TEST(TextServices, ScrollMovesTheWindowOfTheActivePageAndBlanksWhatItLeaves) {
  struct Case {
    const char* name;
    Word ax;  // AH 06h up or 07h down, AL lines
    Word cx, dx;
    // A top of -1 marks a case where nothing may move: the window is upside down, reversed, or
    // begins at row 25 and so lies wholly below the screen.
    int top, left, bottom, right, lines;  // the window that moves after clipping; lines 0 blanks it
  };
  const Case cases[] = {
      {"up 2", 0x0602, 0x0203, 0x0A14, 2, 3, 10, 20, 2},
      {"down 3", 0x0703, 0x0000, 0x1810, 0, 0, 24, 16, 3},
      {"AL 0 blanks", 0x0600, 0x0505, 0x0606, 5, 5, 6, 6, 0},
      {"AL = height blanks", 0x0702, 0x0505, 0x0606, 5, 5, 6, 6, 0},
      {"clipped to the screen", 0x0601, 0x1400, 0xFFFF, 20, 0, 24, 79, 1},
      {"inverted rows", 0x0601, 0x0900, 0x0850, -1, 0, 0, 0, 0},
      {"inverted columns", 0x0601, 0x0009, 0x1808, -1, 0, 0, 0, 0},
      {"starts below the screen", 0x0601, 0x1900, 0x1E4F, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    MarkPage(pc, 0);
    MarkPage(pc, 1);
    // BH = 4Eh is the attribute of the blanked cells. The call names no page, so only page 0, the
    // active one, may change.
    VideoBios(c.ax, 0x4E00, c.cx, c.dx);
    const bool up = (c.ax >> 8) == 0x06;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        Cell want = Marked(row, column);
        if (c.top >= 0 && row >= c.top && row <= c.bottom && column >= c.left && column <= c.right) {
          // Works out which row's content should now be here. For "up 2" on rows 2 to 10, row 2
          // shows row 4, while row 9 would need row 11, outside the window, and so is blank.
          const int from = up ? row + c.lines : row - c.lines;
          const bool kept = c.lines != 0 && from >= c.top && from <= c.bottom;
          want = kept ? Marked(from, column) : Cell{0x20, 0x4E};
        }
        ASSERT_EQ(At(0, row, column), want) << c.name << " at " << row << "," << column;
        ASSERT_EQ(At(1, row, column), Marked(row, column)) << c.name << ": page 1 moved";
      }
    }
  }
}

// --- the teletype

struct TeletypeCase {
  const char* name;
  int row, column;     // the cursor before
  Byte character;
  int to_row, to_column;
  std::vector<std::pair<int, int>> written;  // cells that get the character (or spaces for a tab)
};

// Each case sends one character to a fully marked page and then compares the cursor and all 2000
// cells, so a stray write shows as well as a missing one.
TEST(TextTeletype, ControlCharactersAndGlyphs) {
  const TeletypeCase cases[] = {
      {"carriage return", 5, 10, 0x0D, 5, 0, {}},
      {"line feed keeps the column", 5, 10, 0x0A, 6, 10, {}},
      {"backspace", 5, 10, 0x08, 5, 9, {}},
      {"backspace at column 0", 5, 0, 0x08, 5, 0, {}},
      {"bell", 5, 10, 0x07, 5, 10, {}},
      {"tab at 16: eight spaces", 5, 16, 0x09, 5, 24, {{5, 16}, {5, 17}, {5, 18}, {5, 19}, {5, 20}, {5, 21}, {5, 22}, {5, 23}}},
      {"tab at 13", 5, 13, 0x09, 5, 16, {{5, 13}, {5, 14}, {5, 15}}},
      {"tab at 79: one space and the wrap", 5, 79, 0x09, 6, 0, {{5, 79}}},
      {"a letter", 5, 10, 'A', 5, 11, {{5, 10}}},
      {"code 00h is a glyph", 5, 10, 0x00, 5, 11, {{5, 10}}},
      {"escape is a glyph", 5, 10, 0x1B, 5, 11, {{5, 10}}},
      {"wrap at column 80", 5, 79, 'A', 6, 0, {{5, 79}}},
      {"outside the grid: no wrap", 30, 90, 'A', 30, 91, {{30, 90}}},
  };
  for (const TeletypeCase& c : cases) {
    TestMachine pc;
    MarkPage(pc, 0);
    SetCursor(0, c.row, c.column);
    // BH names page 3 while page 0 is active; the character and the cursor move must still land on
    // page 0.
    VideoBios(static_cast<Word>(0x0E00 | c.character), 0x0377);  // BH and BL are ignored
    Registers cursor = VideoBios(0x0300);
    EXPECT_EQ(cursor.dh(), c.to_row) << c.name;
    EXPECT_EQ(cursor.dl(), c.to_column) << c.name;
    const Byte shown = c.character == 0x09 ? Byte{0x20} : c.character;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        // The cell at 30, 90 is never reached by these loops, so that case checks here only that
        // the visible cells of page 0 stay as they were.
        bool written = std::find(c.written.begin(), c.written.end(), std::make_pair(row, column)) != c.written.end();
        // The character byte only: the cell keeps its attribute.
        Cell want{written ? shown : Marked(row, column).character, Marked(row, column).attribute};
        ASSERT_EQ(At(0, row, column), want) << c.name << " at " << row << "," << column;
      }
    }
  }
  // Outside the grid the character goes where its offset points: row 30 is in page 1.
  TestMachine pc;
  // The offset is (30 * 80 + 90) * 2 = 4980, which is 884 bytes into page 1: its row 5, column 42.
  SetCursor(0, 30, 90);
  VideoBios(0x0E00 | 'Z');
  EXPECT_EQ(pc->text_memory()[(30 * 80 + 90) * 2], 'Z');
}

// Run with page 0 and then page 1 active, to show that the scroll follows the active page and
// leaves the other alone. The new bottom row is kBlank whatever attributes stood there before.
TEST(TextTeletype, ReachingRow25ScrollsTheActivePageWithALightGreyLine) {
  for (Byte character : {Byte{0x0A}, Byte{'x'}}) {  // by a line feed, and by a wrap
    for (int page : {0, 1}) {
      TestMachine pc;
      MarkPage(pc, 0);
      MarkPage(pc, 1);
      VideoBios(static_cast<Word>(0x0500 | page));
      // A line feed keeps column 40, while a letter at column 79 wraps to column 0; both step to
      // row 25 and so cause the scroll.
      SetCursor(page, 24, character == 0x0A ? 40 : 79);
      VideoBios(static_cast<Word>(0x0E00 | character));
      Registers cursor = VideoBios(0x0300, static_cast<Word>(page << 8));
      EXPECT_EQ(cursor.dh(), 24);
      EXPECT_EQ(cursor.dl(), character == 0x0A ? 40 : 0);
      const int other = 1 - page;
      for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
          Cell want = row < 24 ? Marked(row + 1, column) : kBlank;
          // The letter is written at row 24 before the scroll carries it up to row 23, and it
          // takes over the attribute of the cell it was written to.
          if (character != 0x0A && row == 23 && column == 79) want.character = 'x';
          ASSERT_EQ(At(page, row, column), want) << page << ": " << row << "," << column;
          ASSERT_EQ(At(other, row, column), Marked(row, column)) << "page " << other << " moved";
        }
      }
    }
  }
}

// --- the console on the screen

TEST(Console, WritesAtTheCursorKeepingAttributesAndALineFeedReturnsToColumn0) {
  TestMachine pc;
  // Row 1 gets an attribute unlike the 07h of row 0, so the checks can tell a kept attribute from
  // one that the console wrote itself.
  for (int column = 0; column < 80; ++column) Put(pc, 0, 1, column, Cell{0x20, 0x1E});
  SetCursor(0, 0, 3);
  // X goes to 0, 3 and the line feed to 1, 0; Y and the tab reach column 8, Z is put there, the
  // backspace returns to it and W replaces it. A hex escape takes in every hex digit that follows
  // it, so a letter from A to F could not stand right after \x08.
  platform::ConsoleWrite("X\nY\tZ\x08W\x07");
  platform::ConsoleNewLine();
  // The captured text keeps the control characters as they were sent, including the Z that the
  // screen no longer shows.
  EXPECT_EQ(pc.console().text(), "X\nY\tZ\x08W\x07\n");
  EXPECT_EQ(At(0, 0, 3), (Cell{'X', 0x07}));
  EXPECT_EQ(At(0, 1, 0), (Cell{'Y', 0x1E}));  // the cell's own attribute
  EXPECT_EQ(At(0, 1, 7), (Cell{0x20, 0x1E}));  // the tab's spaces up to column 8
  EXPECT_EQ(At(0, 1, 8), (Cell{'W', 0x1E}));  // 'Z', back one without erasing, 'W'
  EXPECT_EQ(At(0, 1, 9), (Cell{0x20, 0x1E}));  // the bell wrote nothing
  Registers cursor = VideoBios(0x0300);
  EXPECT_EQ(cursor.dx, 0x0200);
}

// The scroll moves "last" to row 23 with its 2Fh attribute and brings in a row of 07h. That is why
// the ^C, written on the new row and then scrolled up itself, shows in 07h.
TEST(Console, ScrollsAtTheBottomAndShowsCaretCAfterCtrlBreak) {
  TestMachine pc;
  for (int column = 0; column < 80; ++column) Put(pc, 0, 24, column, Cell{'-', 0x2F});
  SetCursor(0, 24, 0);
  platform::ConsoleWrite("last");
  platform::ConsoleNewLine();
  EXPECT_EQ(At(0, 23, 0), (Cell{'l', 0x2F}));
  EXPECT_EQ(At(0, 24, 0), kBlank);
  pc->press_ctrl_break();
  // The pending break is noticed by the next console write, which prints ^C and a line end and
  // leaves by the exception before any of its own text comes out.
  EXPECT_THROW(platform::ConsoleWrite("never"), platform::ProgramExit);
  EXPECT_EQ(pc.console().text(), "last\n^C\n");
  EXPECT_EQ(At(0, 23, 0), (Cell{'^', 0x07}));
  EXPECT_EQ(At(0, 23, 1), (Cell{'C', 0x07}));
  EXPECT_EQ(At(0, 24, 0), kBlank);
  EXPECT_EQ(VideoBios(0x0300).dx, 0x1800);
}

// Page 2 is selected but no cursor is set, so the text starts at its top left corner, and page 0
// must stay blank.
TEST(Console, WritesOnTheActivePage) {
  TestMachine pc;
  VideoBios(0x0502);
  platform::ConsoleWrite("p2");
  EXPECT_EQ(At(2, 0, 0).character, 'p');
  EXPECT_EQ(At(0, 0, 0), kBlank);
}

}  // namespace
