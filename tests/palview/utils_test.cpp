/*
 * Checks the viewer's shared helpers: the byte layout and start values of a table, what StartUtils
 * derives from the BIOS model byte and the display adapter, and how the key helpers treat keys
 * already typed. The helpers work on variables shared by the whole program, so tests load many of
 * these with junk or a marker first, which tells a written value from a leftover. Presses come
 * either from a KeyHost, at the moment the program waits, or from keys buffered on the machine
 * beforehand.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>

#include "key_host.h"
#include "palview/utils.h"
#include "test_machine.h"

namespace {

using palview::TableEntry;
using palview_testing::KeyHost;
using platform::Byte;
using platform::KeyStroke;
using testing_support::TestMachine;

// The entry is packed field after field, as on the 16-bit machine.
static_assert(offsetof(TableEntry, EntryFlag) == 0);
// Padding would move this word to offset 2. The sizes add up without gaps: 1 + 2 + 2 + 268 for the
// block + 256 for the text + 49 for the short text + 1 = 579.
static_assert(offsetof(TableEntry, EntryWord1) == 1);
static_assert(offsetof(TableEntry, EntryWord2) == 3);
static_assert(offsetof(TableEntry, EntryBlock) == 5);
static_assert(offsetof(TableEntry, EntryText) == 273);
static_assert(offsetof(TableEntry, EntryShortText) == 273 + 256);
static_assert(offsetof(TableEntry, EntryTail) == 273 + 256 + 49);
static_assert(sizeof(TableEntry) == 579);
// 50 entries in total across the rows, or 28,950 bytes.
static_assert(sizeof(palview::EntryTable) == 50 * sizeof(TableEntry));

// The tests pass 0xAB or 0x5A, which differ from the start values 0, 1 and 100, so untouched bytes
// can be told from written ones.
void FillTable(Byte value) { std::memset(static_cast<void*>(&palview::EntryTable), value, sizeof palview::EntryTable); }

bool AllBytesAre(const void* data, std::size_t size, Byte value) {
  const auto* bytes = static_cast<const Byte*>(data);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != value) return false;
  return true;
}

// `untouched` must be the value last given to FillTable; it is looked for in the bytes that the
// start leaves alone.
void ExpectStartValues(const TableEntry& entry, Byte untouched) {
  EXPECT_EQ(entry.EntryFlag, 1);
  // The packed words are copied out: a reference to them would be misaligned.
  EXPECT_EQ(platform::Word{entry.EntryWord1}, 100);
  EXPECT_EQ(platform::Word{entry.EntryWord2}, 100);
  EXPECT_EQ(entry.EntryText.length, 0);
  EXPECT_EQ(entry.EntryShortText.length, 0);
  EXPECT_EQ(entry.EntryTail, 0);
  // Only the length bytes of the texts are written, and the block not at all.
  EXPECT_TRUE(AllBytesAre(entry.EntryBlock.data(), entry.EntryBlock.size(), untouched));
  EXPECT_TRUE(AllBytesAre(entry.EntryText.chars.data(), entry.EntryText.chars.size(), untouched));
  EXPECT_TRUE(AllBytesAre(entry.EntryShortText.chars.data(), entry.EntryShortText.chars.size(), untouched));
}

// Rows are numbered from 1, so row 3 is index 2 of the table. In the other rows each byte must
// still hold the fill.
TEST(UtilsTable, InitTableRowSetsItsOwnRowAlone) {
  FillTable(0xAB);
  palview::InitTableRow(3);
  for (std::size_t row = 0; row < palview::kTableRows; ++row) {
    for (const TableEntry& entry : palview::EntryTable[row]) {
      if (row == 2)
        ExpectStartValues(entry, 0xAB);
      else
        EXPECT_TRUE(AllBytesAre(&entry, sizeof entry, 0xAB)) << "row " << row + 1;
    }
  }
}

TEST(UtilsStart, GivesEveryVariableItsStartValueAndLeavesLastKey) {
  TestMachine pc;
  FillTable(0x5A);
  palview::UtilFlag = 9;
  palview::UtilWord = 0x1111;
  // Unlike the other markers set here, this one has to survive the call.
  palview::LastKey = 0x1234;
  palview::Screen1Seg = palview::Screen1Ofs = palview::Screen2Seg = palview::Screen2Ofs = 0x2222;
  palview::UtilByte = 9;
  palview::StartUtils();
  for (const auto& row : palview::EntryTable)
    for (const TableEntry& entry : row) ExpectStartValues(entry, 0x5A);
  EXPECT_EQ(palview::UtilFlag, 1);
  EXPECT_EQ(palview::UtilWord, 0);
  EXPECT_EQ(palview::LastKey, 0x1234);
  // B800h is the segment of colour text memory; both screen addresses start at its beginning.
  EXPECT_EQ(palview::Screen1Seg, 0xB800);
  EXPECT_EQ(palview::Screen1Ofs, 0);
  EXPECT_EQ(palview::Screen2Seg, 0xB800);
  EXPECT_EQ(palview::Screen2Ofs, 0);
  EXPECT_EQ(palview::UtilByte, 0);
}

struct ModelCase {
  Byte model;
  platform::Word machine_class;
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << "model byte " << int{c.model}; }

class UtilsMachineClass : public ::testing::TestWithParam<ModelCase> {};

TEST_P(UtilsMachineClass, ComesFromTheBiosModelByte) {
  platform::MachineConfig config;
  config.model_byte = GetParam().model;
  TestMachine pc(config);
  // 0 is none of the expected classes, so a class that is never assigned fails.
  palview::MachineClass = 0;
  palview::StartUtils();
  EXPECT_EQ(palview::MachineClass, GetParam().machine_class);
}

// Of these bytes only 0xFC gives class 2. The last three give class 3, among them 0x00.
INSTANTIATE_TEST_SUITE_P(Models, UtilsMachineClass,
                         ::testing::Values(ModelCase{0xFC, 2}, ModelCase{0xFF, 1}, ModelCase{0xFE, 1},
                                           ModelCase{0xFD, 1}, ModelCase{0xFA, 1}, ModelCase{0xFB, 3},
                                           ModelCase{0xF8, 3}, ModelCase{0x00, 3}));

struct AdapterCase {
  const char* name;
  platform::Adapter adapter;
  // Signed, because a machine without an adapter yields the negative code -2 instead of a driver
  // number.
  platform::SignedWord driver;
  platform::Word rows;
};
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class UtilsRows : public ::testing::TestWithParam<AdapterCase> {};

// The row count follows the detected driver: 9 gives 50, while both 3 and the failure code -2 give
// 30. Rows starts at 0, so a failed detection that left it unset would be noticed.
TEST_P(UtilsRows, AreFiftyOnVgaAloneAndThirtyOtherwise) {
  platform::MachineConfig config;
  config.adapter = GetParam().adapter;
  TestMachine pc(config);
  palview::Rows = 0;
  palview::StartUtils();
  EXPECT_EQ(palview::DetectedDriver, GetParam().driver);
  EXPECT_EQ(palview::Rows, GetParam().rows);
  EXPECT_EQ(pc->video_mode(), 0x03);  // the detect does not touch the screen
}

INSTANTIATE_TEST_SUITE_P(Adapters, UtilsRows,
                         ::testing::Values(AdapterCase{"Vga", platform::Adapter::Vga, 9, 50},
                                           AdapterCase{"Ega", platform::Adapter::Ega, 3, 30},
                                           AdapterCase{"None", platform::Adapter::None, -2, 30}),
                         [](const ::testing::TestParamInfo<AdapterCase>& param) { return std::string(param.param.name); });

// Two keys are waiting before the call. If they were not dropped, LastKey would be 'a' and the
// host would see no wait; instead there is one wait, during which the host presses 'c'.
TEST(UtilsKeys, WaitKeyDropsKeysTypedBeforeAndTakesTheNextPress) {
  TestMachine pc;
  KeyHost host = KeyHost::Presses({KeyStroke{'c', 0x2E}});
  pc->attach_host(&host);
  pc->press_key(KeyStroke{'a', 0x1E});
  pc->press_key(KeyStroke{0, 0x3B});
  palview::WaitKey();
  EXPECT_EQ(palview::LastKey, 'c');
  EXPECT_EQ(host.at_waits.size(), 1u);
  EXPECT_EQ(pc->keys_buffered(), 0u);
}

// Such a key arrives as two codes, 0 and then 0x1B. LastKey ends up with the second, and nothing
// may stay behind to be taken for the next key.
TEST(UtilsKeys, WaitKeyTakesBothCodesOfAKeyWithoutACharacterCode) {
  TestMachine pc;
  KeyHost host = KeyHost::Presses({KeyStroke{0, 0x1B}});
  pc->attach_host(&host);
  palview::WaitKey();
  EXPECT_EQ(palview::LastKey, 27);  // not told apart from Esc
  EXPECT_FALSE(platform::KeyWaiting());
}

TEST(UtilsKeys, FlushKeysTakesEverythingWaitingIncludingAPendingSecondCode) {
  TestMachine pc;
  pc->press_key(KeyStroke{0, 0x48});
  pc->press_key(KeyStroke{'x', 0x2D});
  pc->press_key(KeyStroke{0, 0x50});
  EXPECT_EQ(platform::NextKey(), 0);  // the second code of the first key is still to come
  // A marker: flushing discards the codes without storing them as the last key.
  palview::LastKey = 77;
  palview::FlushKeys();
  EXPECT_FALSE(platform::KeyWaiting());
  EXPECT_EQ(palview::LastKey, 77);
}

// A flush that read a key without first asking whether one waits would count as a key wait here.
TEST(UtilsKeys, FlushKeysReturnsAtOnceWhenNothingWaits) {
  TestMachine pc;
  palview::LastKey = 77;
  palview::FlushKeys();
  EXPECT_EQ(pc->key_waits(), 0);
  EXPECT_EQ(palview::LastKey, 77);
}

}  // namespace
