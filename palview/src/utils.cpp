/*
 * Holds the program's shared screen, key and machine settings and the routines that fill them.
 * StartUtils needs the runtime up: it reads the machine's model byte and the detected graphics
 * driver, then resets the table. WaitKey leaves its result in LastKey, where callers read it.
 */
#include "palview/utils.h"

#include "platform/runtime.h"

namespace palview {

EntryTableType EntryTable{};
Byte UtilFlag = 0;
Word UtilWord = 0;
Word LastKey = 0;
Word MachineClass = 0;
Word Screen1Seg = 0;
Word Screen1Ofs = 0;
Word Screen2Seg = 0;
Word Screen2Ofs = 0;
Byte UtilByte = 0;
SignedWord DetectedDriver = 0;
SignedWord DetectedMode = 0;
Word Rows = 0;

namespace {

constexpr Word kBiosSegment = 0xF000;
constexpr Word kModelByteOffset = 0xFFFE;
constexpr Word kTextScreenSegment = 0xB800;

// The drivers for which Rows is 50: VGA alone.
bool InTallDriverSet(Byte driver) { return driver == platform::kDriverVga; }

}  // namespace

void FlushKeys() {
  while (platform::KeyWaiting()) platform::NextKey();
}

void WaitKey() {
  // Keys typed earlier are dropped first, so that only a press made from here on ends the wait.
  FlushKeys();
  while (!platform::KeyWaiting()) {
  }
  Byte code = platform::NextKey();
  if (code == 0) code = platform::NextKey();  // the second code of a key without a character
  LastKey = code;
}

void InitTableRow(Byte row) {
  // Rows count from 1, so row 1 is index 0; row 0 would wrap to a huge index.
  for (TableEntry& entry : EntryTable[static_cast<std::size_t>(row) - 1u]) {
    entry.EntryFlag = 1;
    entry.EntryWord1 = 100;
    entry.EntryWord2 = 100;
    entry.EntryText.clear();
    entry.EntryShortText.clear();
    entry.EntryTail = 0;
  }
}

void InitTable() {
  for (Byte row = 1; row <= kTableRows; ++row) InitTableRow(row);
}

Word ClassOfModel(Byte model) {
  switch (model) {
    case 0xFC:
      return 2;
    case 0xFA:
    case 0xFD:
    case 0xFE:
    case 0xFF:
      return 1;
    default:
      return 3;
  }
}

void StartUtils() {
  MachineClass = ClassOfModel(platform::PeekByte(kBiosSegment, kModelByteOffset));
  platform::DetectGraph(DetectedDriver, DetectedMode);
  Rows = 30;
  // DetectGraph has to come first, as the choice rests on DetectedDriver's low byte.
  if (InTallDriverSet(platform::LowByte(static_cast<Word>(DetectedDriver)))) Rows = 50;
  UtilWord = 0;
  Screen1Seg = kTextScreenSegment;
  Screen1Ofs = 0;
  Screen2Seg = kTextScreenSegment;
  Screen2Ofs = 0;
  UtilByte = 0;
  UtilFlag = 1;
  InitTable();
}

}  // namespace palview
