// The BIOS and driver services for new programs: the DAC and the ROM's character sets
// through interrupt 10h, the keyboard through interrupt 16h and the mouse through
// interrupt 33h.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/video_data.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::Machine;
using platform::Registers;
using platform::Rgb6;
using platform::Word;
using testing_support::Interrupt;
using testing_support::TestMachine;
using testing_support::WithMouse;

constexpr Word kData = Machine::kDataSegment;

// --- interrupt 10h, AH=10h

TEST(DacBios, SetAndReadOneEntry) {
  TestMachine pc;
  Interrupt(0x10, 0x1010, 0x00C8, 0x2A3F, 0x1500);  // entry C8h: red 15h, green 2Ah, blue 3Fh
  EXPECT_EQ(pc->palette()[0xC8], (Rgb6{0x15, 0x2A, 0x3F}));
  Registers read = Interrupt(0x10, 0x1015, 0x00C8);
  EXPECT_EQ(read.dh(), 0x15);
  EXPECT_EQ(read.ch(), 0x2A);
  EXPECT_EQ(read.cl(), 0x3F);
  Interrupt(0x10, 0x1010, 0x0001, 0xFFFF, 0xFF00);  // values keep their low 6 bits
  EXPECT_EQ(pc->palette()[1], (Rgb6{63, 63, 63}));
}

// The program's data area by linear address (20000h-2FFFFh).
void PokeLinear(std::uint32_t at, Byte value) { platform::PokeByte(kData, static_cast<Word>(at - 0x20000), value); }
Byte PeekLinear(std::uint32_t at) { return platform::PeekByte(kData, static_cast<Word>(at - 0x20000)); }

TEST(DacBios, BlocksGoThroughTheTableAtEsDx) {
  struct Case {
    Word first, count, segment, offset;
  };
  // Within the table, running over entry 255 to entry 0, and a table that runs past the end
  // of its segment: on into the next 64 KiB, not back to ES:0000.
  const Case cases[] = {{16, 3, kData, 0x0100}, {254, 4, kData, 0x0000}, {0, 256, kData, 0x2000},
                        {100, 2, 0x1800, 0xFFFE}};
  for (const Case& c : cases) {
    TestMachine pc;
    const std::uint32_t table = platform::LinearAddress(c.segment, c.offset);
    for (Word i = 0; i < 3 * c.count; ++i) PokeLinear(table + i, static_cast<Byte>((i * 7 + 1) | 0xC0));
    Interrupt(0x10, 0x1012, c.first, c.count, c.offset, c.segment);
    for (Word i = 0; i < c.count; ++i) {
      const Rgb6 want{static_cast<Byte>((i * 21 + 1) & 0x3F), static_cast<Byte>((i * 21 + 8) & 0x3F),
                      static_cast<Byte>((i * 21 + 15) & 0x3F)};
      EXPECT_EQ(pc->palette()[static_cast<Byte>(c.first + i)], want) << c.first << "+" << i;
    }
    // Read back into another table 16 KiB on: the same 6-bit values.
    const Word copy_segment = static_cast<Word>(c.segment + 0x400);
    Interrupt(0x10, 0x1017, c.first, c.count, c.offset, copy_segment);
    for (Word i = 0; i < 3 * c.count; ++i)
      EXPECT_EQ(PeekLinear(platform::LinearAddress(copy_segment, c.offset) + i), ((i * 7 + 1) & 0x3F)) << i;
  }
}

TEST(DacBios, TheServicesLeaveTheDacsIndexesAsItsPortsWould) {
  struct Case {
    const char* name;
    Word ax, bx, cx;
    Byte write_index;  // IN 3C8h after the call
    Byte state;        // IN 3C7h
    Byte changed;      // how many entries changed, from BL on
  };
  const Case cases[] = {
      {"1010h: BH ignored", 0x1010, 0x1234, 0x0101, 0x35, 0, 1},
      {"1010h wraps", 0x1010, 0x00FF, 0x0101, 0x00, 0, 1},
      {"1012h: first + count", 0x1012, 30, 2, 32, 0, 2},
      {"1012h wraps past 255", 0x1012, 250, 10, 4, 0, 10},
      {"1012h with CX=0 sets the index alone", 0x1012, 77, 0, 77, 0, 0},
      {"1015h: BL+1, BH ignored", 0x1015, 0xFF07, 0, 8, 3, 0},
      {"1017h: BX+1 whatever CX", 0x1017, 5, 20, 6, 3, 0},
      {"1017h with CX=0", 0x1017, 200, 0, 201, 3, 0},
      {"1017h wraps", 0x1017, 255, 3, 0, 3, 0},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    for (std::uint32_t i = 0; i < 0x400; ++i) PokeLinear(0x20000 + i, 0xC5);  // no 6-bit value
    const platform::Palette start = pc->palette();
    platform::OutPort(0x3C7, 0x99);  // the other state, and indexes elsewhere
    const Registers out = Interrupt(0x10, c.ax, c.bx, c.cx, 0x0000, kData);
    EXPECT_EQ(platform::InPort(0x3C8), c.write_index) << c.name;
    EXPECT_EQ(platform::InPort(0x3C7), c.state) << c.name;
    for (unsigned i = 0; i < 256; ++i) {
      const bool changed = static_cast<Byte>(i - c.bx) < c.changed;
      EXPECT_EQ(pc->palette()[i] != start[i], changed) << c.name << ", entry " << i;
    }
    const std::uint32_t table_bytes = c.ax == 0x1017 ? 3u * c.cx : 0u;
    for (std::uint32_t i = 0; i < 0x400; ++i)
      EXPECT_EQ(PeekLinear(0x20000 + i) != 0xC5, i < table_bytes) << c.name << ", table byte " << i;
    if (c.ax == 0x1015) {
      EXPECT_EQ(out.dh(), start[7].r) << c.name;
    }
  }
}

TEST(DacBios, AfterABlockReadTheReadIndexIsPastTheBlock) {
  TestMachine pc;
  Interrupt(0x10, 0x1017, 5, 2, 0x0000, kData);
  const Rgb6 seventh = pc->palette()[7];
  EXPECT_EQ(platform::InPort(0x3C9), seventh.r);
  EXPECT_EQ(platform::InPort(0x3C9), seventh.g);
}

// --- interrupt 10h, AX=1130h

// Whether the `height`-byte glyphs of `codes` codes at ES:BP are those of `font`, from `first` on.
template <typename Font>
bool RomHolds(const Registers& at, const Font& font, unsigned first, unsigned codes) {
  const unsigned height = static_cast<unsigned>(font[0].size());
  for (unsigned code = 0; code < codes; ++code)
    for (unsigned row = 0; row < height; ++row)
      if (platform::PeekByte(at.es, static_cast<Word>(at.bp + code * height + row)) != font[first + code][row])
        return false;
  return true;
}

TEST(FontInformation, PointsAtEachCharacterSetInTheRomWithTheModesHeightAndRows) {
  TestMachine pc;
  testing_support::VideoBios(0x0013);
  const Registers lower = Interrupt(0x10, 0x1130, 0x0300, 0xFFFF, 0xFFFF, 0x1234);
  EXPECT_EQ(lower.es, platform::kVideoRomSegment);
  EXPECT_TRUE(RomHolds(lower, platform::kFont8x8, 0, 128));
  EXPECT_EQ(lower.cx, 8) << "mode 13h's character height";
  EXPECT_EQ(lower.dl(), 24) << "its last row";
  EXPECT_TRUE(RomHolds(Interrupt(0x10, 0x1130, 0x0400), platform::kFont8x8, 128, 128));
  EXPECT_TRUE(RomHolds(Interrupt(0x10, 0x1130, 0x0000), platform::kFont8x8, 128, 128)) << "interrupt 1Fh";
  EXPECT_TRUE(RomHolds(Interrupt(0x10, 0x1130, 0x0100), platform::kFont8x8, 0, 256)) << "interrupt 43h";
  EXPECT_TRUE(RomHolds(Interrupt(0x10, 0x1130, 0x0600), platform::kFont8x16, 0, 256));
  const Registers alternates = Interrupt(0x10, 0x1130, 0x0700);
  EXPECT_EQ(platform::PeekByte(alternates.es, alternates.bp), 0) << "an empty list";
  EXPECT_EQ(platform::PeekByte(platform::kVideoRomSegment, 0), 0x55);
  EXPECT_EQ(platform::PeekByte(platform::kVideoRomSegment, 1), 0xAA);

  // No 8x14 set in this ROM: ES:BP as they were. The text mode's cells are 16 lines.
  testing_support::VideoBios(0x0003);
  Registers none;
  none.ax = 0x1130;
  none.bx = 0x0200;
  none.es = 0x1234;
  none.bp = 0x5678;
  platform::Intr(0x10, none);
  EXPECT_EQ(none.es, 0x1234);
  EXPECT_EQ(none.bp, 0x5678);
  EXPECT_EQ(none.cx, 16);
  EXPECT_EQ(none.dl(), 24);
}

// --- interrupt 16h

TEST(KeyboardBios, ReadLookAndShiftState) {
  struct Case {
    const char* name;
    platform::KeyStroke key;
    Word original;  // what services 00h and 01h give; 0: the key is dropped
    Word enhanced;  // what services 10h and 11h give
  };
  const Case cases[] = {
      {"a", {'a', 0x1E}, 0x1E61, 0x1E61},
      {"Enter", {0x0D, 0x1C}, 0x1C0D, 0x1C0D},
      {"Up", {0x00, 0x48}, 0x4800, 0x4800},
      {"F10", {0x00, 0x44}, 0x4400, 0x4400},
      {"grey Right", {0xE0, 0x4D}, 0x4D00, 0x4DE0},
      {"grey Up", {0xE0, 0x48}, 0x4800, 0x48E0},
      {"Ctrl-PgUp, the 84-key keyboard's last", {0x00, 0x84}, 0x8400, 0x8400},
      {"F11", {0x00, 0x85}, 0, 0x8500},
      {"Ctrl-F12", {0x00, 0x8A}, 0, 0x8A00},
      {"Ctrl with grey Up", {0xE0, 0x8D}, 0, 0x8DE0},
      {"Alt with grey Home", {0x00, 0x97}, 0, 0x9700},
      {"keypad Enter", {0x0D, 0xE0}, 0x1C0D, 0xE00D},
      {"Ctrl with keypad Enter", {0x0A, 0xE0}, 0x1C0A, 0xE00A},
      {"keypad /", {0x2F, 0xE0}, 0x352F, 0xE02F},
      {"a word marked F0h", {0xF0, 0x1A}, 0, 0x1AF0},
      {"E0h typed with Alt on the keypad", {0xE0, 0x00}, 0x00E0, 0x00E0},
      {"F0h typed with Alt on the keypad", {0xF0, 0x00}, 0x00F0, 0x00F0},
  };
  for (const Case& c : cases) {
    for (bool enhanced : {false, true}) {
      TestMachine pc;
      pc->press_key(c.key);
      pc->press_key({'z', 0x2C});  // after it, to show that a dropped key is gone
      const Word look = enhanced ? 0x1100 : 0x0100;
      const Word read = enhanced ? 0x1000 : 0x0000;
      const Word want = enhanced ? c.enhanced : c.original;
      Registers peeked = Interrupt(0x16, look);
      EXPECT_EQ(peeked.flags & platform::kZeroFlag, 0) << c.name;
      EXPECT_EQ(peeked.ax, want ? want : 0x2C7A) << c.name << (enhanced ? " enhanced" : "");
      EXPECT_EQ(pc->keys_buffered(), want ? 2u : 1u) << c.name << ": a look takes a dropped word out";
      EXPECT_EQ(Interrupt(0x16, read).ax, want ? want : 0x2C7A) << c.name;
      if (want) {
        EXPECT_EQ(Interrupt(0x16, read).ax, 0x2C7A) << c.name;
      }
      Registers empty = Interrupt(0x16, look);
      EXPECT_NE(empty.flags & platform::kZeroFlag, 0) << c.name;
      EXPECT_EQ(empty.ax, look) << c.name;
    }
  }
}

TEST(KeyboardBios, ShiftStateIsTheHostsFlags) {
  TestMachine pc;
  pc->set_shift_flags(0x42);  // left shift and caps lock
  const Registers shift = Interrupt(0x16, 0x0200);
  EXPECT_EQ(shift.al(), 0x42);
  EXPECT_EQ(shift.ah(), 0x02);
  EXPECT_EQ(platform::PeekByte(0x0040, 0x0017), 0x42);
}

TEST(KeyboardBios, LookingForAKeyIsAKeyWaitAndReadingWaitsForTheHost) {
  // A host that types 'q' when the program has looked for a key long enough.
  struct TypingHost : platform::Host {
    void on_key_wait(Machine& machine) override { machine.press_key({'q', 0x10}); }
  } host;
  TestMachine pc;
  pc->attach_host(&host);
  int looks = 0;
  while (Interrupt(0x16, 0x0100).flags & platform::kZeroFlag) ++looks;
  EXPECT_EQ(looks, 31);
  EXPECT_EQ(pc->key_waits(), 1);
  EXPECT_EQ(Interrupt(0x16, 0x0000).ax, 0x1071);
  EXPECT_EQ(Interrupt(0x16, 0x0000).ax, 0x1071);  // the read waits: the host types again
  EXPECT_EQ(pc->key_waits(), 2);
  pc->attach_host(nullptr);
}

// --- interrupt 33h

void PointAt(TestMachine& pc, int x, int y, Word buttons = 0) {
  Machine::MouseInput input;
  input.x = x;
  input.y = y;
  input.buttons = buttons;
  pc->set_mouse_input(input);
}

struct Pointer {
  Word buttons, x, y;
  friend bool operator==(const Pointer&, const Pointer&) = default;
};
std::ostream& operator<<(std::ostream& out, const Pointer& p) {
  return out << "buttons " << p.buttons << " at (" << p.x << ", " << p.y << ")";
}

Pointer ReadPointer() {
  Registers regs = Interrupt(0x33, 0x0003);
  return Pointer{regs.bx, regs.cx, regs.dx};
}

TEST(MouseDriver, ResetReportsTheButtonsAndCentresThePointer) {
  TestMachine pc(WithMouse());
  PointAt(pc, 10, 10);
  Registers reset = Interrupt(0x33, 0x0000);
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 3);  // three buttons, under every host
  EXPECT_FALSE(pc->mouse_pointer_shown());
  EXPECT_EQ(pc->mouse_hide_count(), 1);
  EXPECT_EQ(ReadPointer(), (Pointer{0, 320, 100}));  // the host's pointer has not moved since

  TestMachine none;
  EXPECT_EQ(Interrupt(0x33, 0x0000).ax, 0x0000);  // no driver: the registers come back as they went
}

TEST(MouseDriver, TheFirstHostInputIsFollowedWhereverItIs) {
  // The host's first report may be the point that the driver's bookkeeping starts from.
  for (int x : {0, 1}) {
    TestMachine pc(WithMouse());
    Interrupt(0x33, 0x0000);
    PointAt(pc, x, 0, 1);
    EXPECT_EQ(ReadPointer(), (Pointer{1, static_cast<Word>(2 * x), 0})) << x;
  }
}

TEST(MouseDriver, TheVirtualScreenIsAsHighAsTheModeOfTheResetOrModeSet) {
  struct Case {
    Word mode;
    Word centre_y, bottom_y;
  };
  const Case cases[] = {{0x0013, 100, 199}, {0x0003, 100, 199}, {0x0012, 240, 479}, {0x0010, 175, 349}};
  for (const Case& c : cases) {
    TestMachine pc(WithMouse());
    Interrupt(0x10, c.mode);
    Interrupt(0x33, 0x0000);
    EXPECT_EQ(ReadPointer(), (Pointer{0, 320, c.centre_y})) << c.mode;
    // The bottom right of a picture of the host's, 320x200 and the mode's own size.
    PointAt(pc, 319, 199);
    EXPECT_EQ(ReadPointer().y, 199 * (c.bottom_y + 1) / 200) << c.mode;
    Machine::MouseInput input;
    input.x = 639;
    input.y = c.bottom_y;
    input.picture_width = 640;
    input.picture_height = c.bottom_y + 1;
    pc->set_mouse_input(input);
    EXPECT_EQ(ReadPointer(), (Pointer{0, static_cast<Word>(c.mode == 0x13 ? 638 : 639), c.bottom_y})) << c.mode;
    // The text mode's 200 lines after a mode set.
    Interrupt(0x10, 0x0003);
    PointAt(pc, 0, 199);
    EXPECT_EQ(ReadPointer(), (Pointer{0, 0, 199})) << c.mode;
  }
}

TEST(MouseDriver, PositionsInMode13hCoordinatesWithRangesAndClamping) {
  struct Case {
    const char* name;
    Word min_x, max_x, min_y, max_y;  // AX=7 and AX=8 as given
    int host_x, host_y;               // on the 320x200 picture
    Pointer want;
  };
  const Case cases[] = {
      {"the top left", 0, 639, 0, 199, 0, 0, {0, 0, 0}},
      {"x counts twice across the screen", 0, 639, 0, 199, 100, 50, {0, 200, 50}},
      {"the bottom right", 0, 639, 0, 199, 319, 199, {0, 638, 199}},
      {"off the picture is its edge", 0, 639, 0, 199, 400, -5, {0, 638, 0}},
      {"a narrowed range", 100, 300, 50, 60, 10, 190, {0, 100, 60}},
      {"the range given the wrong way round", 300, 100, 60, 50, 319, 0, {0, 300, 50}},
      {"a range beyond the screen", 0, 2000, 0, 1000, 319, 199, {0, 638, 199}},
  };
  for (const Case& c : cases) {
    TestMachine pc(WithMouse());
    Interrupt(0x33, 0x0000);
    Interrupt(0x33, 0x0007, 0, c.min_x, c.max_x);
    Interrupt(0x33, 0x0008, 0, c.min_y, c.max_y);
    PointAt(pc, 1, 1);  // the pointer follows the host's whenever that moves
    ReadPointer();
    PointAt(pc, c.host_x, c.host_y);
    EXPECT_EQ(ReadPointer(), c.want) << c.name;
  }
}

TEST(MouseDriver, SetPositionHoldsUntilTheHostMovesAndRangesPullThePointerIn) {
  TestMachine pc(WithMouse());
  Interrupt(0x33, 0x0000);
  PointAt(pc, 50, 50, 1);
  EXPECT_EQ(ReadPointer(), (Pointer{1, 100, 50}));
  Interrupt(0x33, 0x0004, 0, 600, 190);
  EXPECT_EQ(ReadPointer(), (Pointer{1, 600, 190}));
  Interrupt(0x33, 0x0004, 0, 0xFFF6, 900);  // -10 and 900: clamped to the ranges
  EXPECT_EQ(ReadPointer(), (Pointer{1, 0, 199}));
  Interrupt(0x33, 0x0004, 0, 500, 150);
  Interrupt(0x33, 0x0007, 0, 0, 319);  // the pointer is pulled into a new range at once
  Interrupt(0x33, 0x0008, 0, 160, 170);
  EXPECT_EQ(ReadPointer(), (Pointer{1, 319, 160}));
  PointAt(pc, 60, 165, 3);
  EXPECT_EQ(ReadPointer(), (Pointer{3, 120, 165}));
  PointAt(pc, 60, 165, 15);  // the middle button is the third; there is no fourth
  EXPECT_EQ(ReadPointer().buttons, 7);
}

TEST(MouseDriver, ShowUndoesOneHideAndTheHideCountWrapsAt16Bits) {
  TestMachine pc(WithMouse());
  Interrupt(0x33, 0x0000);
  Interrupt(0x33, 0x0001);
  EXPECT_TRUE(pc->mouse_pointer_shown());
  Interrupt(0x33, 0x0001);  // a second show does not make a hide free
  Interrupt(0x33, 0x0002);
  EXPECT_FALSE(pc->mouse_pointer_shown());
  Interrupt(0x33, 0x0001);
  EXPECT_TRUE(pc->mouse_pointer_shown());

  // From the reset's 1, 65536 hides come round to 1 again, and one show draws it.
  Interrupt(0x33, 0x0000);
  for (int i = 0; i < 65536; ++i) Interrupt(0x33, 0x0002);
  EXPECT_EQ(pc->mouse_hide_count(), 1);
  Interrupt(0x33, 0x0001);
  EXPECT_TRUE(pc->mouse_pointer_shown());
  // From a shown pointer, the 65536th hide shows it again.
  for (int i = 0; i < 65535; ++i) Interrupt(0x33, 0x0002);
  EXPECT_EQ(pc->mouse_hide_count(), 0xFFFF);
  Interrupt(0x33, 0x0002);
  EXPECT_TRUE(pc->mouse_pointer_shown());
}

// One step of a run of the driver: a call with its registers, or the host's report, or a
// mode set; then the registers that must come back (kAny: not looked at).
constexpr int kAny = -1;
constexpr Word kHostReports = 0xFF00;  // not a driver function: the host's pointer at (CX, DX), buttons BX
constexpr Word kModeSet = 0xFF01;      // interrupt 10h with AX = BX
struct MouseWant {
  int ax = kAny, bx = kAny, cx = kAny, dx = kAny;
  int hide_count = kAny;
};
struct MouseStep {
  Word ax;
  Word bx = 0, cx = 0, dx = 0;
  MouseWant want = {};
};

TEST(MouseDriver, ServicesAsTheReferenceDriverGivesThem) {
  struct Case {
    const char* name;
    std::vector<MouseStep> steps;  // in mode 13h, after a reset
  };
  const Case cases[] = {
      {"the reset",
       {{0x0004, 0, 100, 20}, {0x0007, 0, 10, 20}, {0x0001, 0, 0, 0, {.hide_count = 0}},
        {0x0000, 0, 0, 0, {.ax = 0xFFFF, .bx = 3, .hide_count = 1}},
        {0x0003, 0, 0, 0, {.bx = 0, .cx = 320, .dx = 100}},
        {0x0004, 0, 900, 300}, {0x0003, 0, 0, 0, {.cx = 638, .dx = 199}}}},
      {"mode 13h gives x with bit 0 clear and keeps the odd value",
       {{0x0004, 0, 321, 7}, {0x0003, 0, 0, 0, {.cx = 320, .dx = 7}},
        {0x0004, 0, 639, 0}, {0x0003, 0, 0, 0, {.cx = 638}},
        {kModeSet, 0x0003}, {0x0003, 0, 0, 0, {.cx = 639}},
        {0x0004, 0, 321, 0}, {0x0003, 0, 0, 0, {.cx = 321}}}},
      {"set position clamps to the ranges",
       {{0x0004, 0, 900, 300}, {0x0003, 0, 0, 0, {.cx = 638, .dx = 199}},
        {0x0004, 0, 0xFFF6, 0xFFFB}, {0x0003, 0, 0, 0, {.cx = 0, .dx = 0}}}},
      {"ranges in either order pull the pointer in at once",
       {{0x0004, 0, 50, 190}, {0x0007, 0, 500, 100}, {0x0003, 0, 0, 0, {.cx = 100}},
        {0x0008, 0, 60, 20}, {0x0003, 0, 0, 0, {.dx = 60}},
        {0x0004, 0, 600, 0}, {0x0003, 0, 0, 0, {.cx = 500, .dx = 20}}}},
      {"a mode set hides the pointer, resets the ranges and keeps the position",
       {{0x0001, 0, 0, 0, {.hide_count = 0}}, {0x0007, 0, 100, 300}, {0x0008, 0, 50, 60},
        {0x0004, 0, 200, 55}, {kModeSet, 0x0013, 0, 0, {.hide_count = 1}},
        {0x0003, 0, 0, 0, {.cx = 200, .dx = 55}},
        {0x0004, 0, 639, 199}, {0x0003, 0, 0, 0, {.cx = 638, .dx = 199}},
        {0x0001, 0, 0, 0, {.hide_count = 0}}, {kModeSet, 0x0003, 0, 0, {.hide_count = 1}}}},
      {"presses and releases of each button since the last ask, and where",
       {{kHostReports, 1, 10, 20}, {kHostReports, 0, 30, 40}, {kHostReports, 1, 50, 60},
        {kHostReports, 3, 70, 80},
        {0x0005, 0, 0, 0, {.ax = 3, .bx = 2, .cx = 100, .dx = 60}},
        {0x0005, 0, 0, 0, {.ax = 3, .bx = 0, .cx = 100, .dx = 60}},
        {0x0006, 0, 0, 0, {.ax = 3, .bx = 1, .cx = 60, .dx = 40}},
        {0x0005, 1, 0, 0, {.bx = 1, .cx = 140, .dx = 80}},
        {0x0006, 1, 0, 0, {.bx = 0, .cx = 0, .dx = 0}},
        {kHostReports, 4, 70, 80}, {0x0005, 2, 0, 0, {.ax = 4, .bx = 1, .cx = 140}},
        {0x0006, 1, 0, 0, {.ax = 4, .bx = 1, .cx = 140, .dx = 80}},
        {0x0005, 3, 0, 0, {.ax = 4, .bx = 0}}}},
      {"motion in mickeys since the last ask, 8 per 8 pixels across and 16 down",
       {{kHostReports, 0, 100, 100}, {0x000B, 0, 0, 0, {.cx = 0, .dx = 0}},
        {kHostReports, 0, 110, 95}, {kHostReports, 0, 111, 94},
        {0x000B, 0, 0, 0, {.cx = 22, .dx = 0xFFF4}}, {0x000B, 0, 0, 0, {.cx = 0, .dx = 0}},
        {0x0004, 0, 0, 0}, {0x000B, 0, 0, 0, {.cx = 0, .dx = 0}},
        {0x0007, 0, 0, 10}, {kHostReports, 0, 300, 100}, {0x000B, 0, 0, 0, {.cx = 378, .dx = 12}},
        {0x0003, 0, 0, 0, {.cx = 10, .dx = 100}}}},
  };
  for (const Case& c : cases) {
    TestMachine pc(WithMouse());
    Interrupt(0x10, 0x0013);
    Interrupt(0x33, 0x0000);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const MouseStep& step = c.steps[i];
      Registers out;
      if (step.ax == kHostReports) {
        PointAt(pc, step.cx, step.dx, step.bx);
      } else if (step.ax == kModeSet) {
        out = Interrupt(0x10, step.bx);
      } else {
        out = Interrupt(0x33, step.ax, step.bx, step.cx, step.dx);
      }
      const std::string where = std::string(c.name) + ", step " + std::to_string(i);
      auto expect = [&](int want, Word got, const char* what) {
        if (want != kAny) {
          EXPECT_EQ(got, want) << where << ", " << what;
        }
      };
      expect(step.want.ax, out.ax, "AX");
      expect(step.want.bx, out.bx, "BX");
      expect(step.want.cx, out.cx, "CX");
      expect(step.want.dx, out.dx, "DX");
      expect(step.want.hide_count, pc->mouse_hide_count(), "the hide count");
    }
  }
}

}  // namespace
