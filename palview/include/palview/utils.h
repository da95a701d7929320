// The viewer's utility module: its key routines, and a start-up that classifies the
// machine, asks the graphics system for the adapter and fills a table of entries.
#pragma once

#include <array>
#include <cstddef>

#include "palview/text.h"
#include "platform/types.h"

namespace palview {

using platform::Byte;
using platform::SignedWord;
using platform::Word;

// One entry of EntryTable, packed field after field as the 16-bit machine lays it out:
// 579 bytes. Its words may be misaligned, so read them by value, never by reference.
#pragma pack(push, 1)
struct TableEntry {
  Byte EntryFlag;
  Word EntryWord1;
  Word EntryWord2;
  std::array<Byte, 268> EntryBlock;  // never written by the module
  BoundedText<255> EntryText;
  BoundedText<48> EntryShortText;
  Byte EntryTail;
};
#pragma pack(pop)

inline constexpr std::size_t kTableRows = 5;
inline constexpr std::size_t kTableEntriesPerRow = 10;
// Held row after row: EntryTable[row - 1][entry - 1] is entry (row, entry).
using EntryTableType = std::array<std::array<TableEntry, kTableEntriesPerRow>, kTableRows>;

// The module's variables.
extern EntryTableType EntryTable;
extern Byte UtilFlag;
extern Word UtilWord;
extern Word LastKey;  // the code of the key that the last WaitKey took
extern Word MachineClass;
extern Word Screen1Seg;
extern Word Screen1Ofs;
extern Word Screen2Seg;
extern Word Screen2Ofs;
extern Byte UtilByte;
extern SignedWord DetectedDriver;
extern SignedWord DetectedMode;
extern Word Rows;

// Takes and drops every waiting key, both codes of a key without a character code.
void FlushKeys();
// Drops the waiting keys, then waits for a new press and leaves its code in LastKey; for
// a key without a character code, its second code.
void WaitKey();
// Gives the ten entries of `row` (1 to 5) their start values; EntryBlock is left alone.
void InitTableRow(Byte row);
// InitTableRow for rows 1 to 5.
void InitTable();

// The class of a BIOS model byte: 2 for FCh; 1 for FAh, FDh, FEh, FFh; 3 for any other.
Word ClassOfModel(Byte model);

// The module's start-up: machine class, adapter detect, rows, screen words, the table.
// Needs the graphics system started. Leaves LastKey as it is.
void StartUtils();

}  // namespace palview
