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

TEST(DacBios, BlocksGoThroughTheTableAtEsDx) {
  struct Case {
    Word first, count, offset;
  };
  // Within the table, running over entry 255 to entry 0, and a table that crosses the end
  // of its segment (its offset wraps as the processor's does).
  const Case cases[] = {{16, 3, 0x0100}, {254, 4, 0x0000}, {0, 256, 0x2000}, {100, 2, 0xFFFE}};
  for (const Case& c : cases) {
    TestMachine pc;
    for (Word i = 0; i < 3 * c.count; ++i)
      platform::PokeByte(kData, static_cast<Word>(c.offset + i), static_cast<Byte>((i * 7 + 1) | 0xC0));
    Interrupt(0x10, 0x1012, c.first, c.count, c.offset, kData);
    for (Word i = 0; i < c.count; ++i) {
      const Rgb6 want{static_cast<Byte>((i * 21 + 1) & 0x3F), static_cast<Byte>((i * 21 + 8) & 0x3F),
                      static_cast<Byte>((i * 21 + 15) & 0x3F)};
      EXPECT_EQ(pc->palette()[static_cast<Byte>(c.first + i)], want) << c.first << "+" << i;
    }
    // Read back into another table: the same 6-bit values.
    Interrupt(0x10, 0x1017, c.first, c.count, 0x8000, kData);
    for (Word i = 0; i < 3 * c.count; ++i)
      EXPECT_EQ(platform::PeekByte(kData, static_cast<Word>(0x8000 + i)), ((i * 7 + 1) & 0x3F)) << i;
  }
}

TEST(DacBios, AnEmptyBlockChangesNothingAndTheIndexIsLeftAfterTheBlock) {
  TestMachine pc;
  const platform::Palette start = pc->palette();
  Interrupt(0x10, 0x1012, 5, 0, 0, kData);
  EXPECT_EQ(pc->palette(), start);
  Interrupt(0x10, 0x1012, 30, 2, 0, kData);
  EXPECT_EQ(platform::InPort(0x3C8), 32);
  EXPECT_EQ(platform::InPort(0x3C7), 0);  // a write
  Interrupt(0x10, 0x1017, 40, 1, 0, kData);
  EXPECT_EQ(platform::InPort(0x3C7), 3);  // a read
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
      {"F11", {0x00, 0x85}, 0, 0x8500},
      {"Ctrl-F12", {0x00, 0x8A}, 0, 0x8A00},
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
  EXPECT_EQ(Interrupt(0x16, 0x0200).al(), 0x42);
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

platform::MachineConfig WithMouse() {
  platform::MachineConfig config;
  config.mouse_driver = true;
  return config;
}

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
  EXPECT_EQ(reset.bx, 2);
  EXPECT_FALSE(pc->mouse_pointer_shown());
  EXPECT_EQ(ReadPointer(), (Pointer{0, 320, 100}));  // the host's pointer has not moved since

  TestMachine none;
  EXPECT_EQ(Interrupt(0x33, 0x0000).ax, 0x0000);  // no driver: the registers come back as they went
}

TEST(MouseDriver, TheVirtualScreenIsAsHighAsTheModeOfTheReset) {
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
    EXPECT_EQ(ReadPointer(), (Pointer{0, 639, c.bottom_y})) << c.mode;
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
  PointAt(pc, 60, 165, 7);  // the middle button of a two-button mouse is not there
  EXPECT_EQ(ReadPointer().buttons, 3);
}

TEST(MouseDriver, ShowUndoesOneHideAndTheHideCountStopsAtItsBound) {
  TestMachine pc(WithMouse());
  Interrupt(0x33, 0x0000);
  Interrupt(0x33, 0x0001);
  EXPECT_TRUE(pc->mouse_pointer_shown());
  Interrupt(0x33, 0x0001);  // a second show does not make a hide free
  Interrupt(0x33, 0x0002);
  EXPECT_FALSE(pc->mouse_pointer_shown());
  Interrupt(0x33, 0x0001);
  EXPECT_TRUE(pc->mouse_pointer_shown());

  for (int i = 0; i < 40000; ++i) Interrupt(0x33, 0x0002);
  EXPECT_EQ(pc->mouse_cursor_level(), Machine::kMouseLowestLevel);
  Interrupt(0x33, 0x0001);
  EXPECT_EQ(pc->mouse_cursor_level(), Machine::kMouseLowestLevel + 1);
  EXPECT_FALSE(pc->mouse_pointer_shown());
}

}  // namespace
