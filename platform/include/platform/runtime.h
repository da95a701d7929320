// The run-time services and the platform operations that the programs and the library
// call: thin functions over the machine that the host has made current.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform {

// The machine that the run-time functions act on. A host sets it before it starts the
// program; tests set one per test with MachineScope.
namespace detail {
extern Machine* current_machine;
}
// Inline: the pixel layer reaches video memory through it on every write.
inline Machine& CurrentMachine() { return *detail::current_machine; }
void SetCurrentMachine(Machine* machine);

class MachineScope {
 public:
  explicit MachineScope(Machine& machine) : previous_(current_or_null()) { SetCurrentMachine(&machine); }
  ~MachineScope() { SetCurrentMachine(previous_); }
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  static Machine* current_or_null() { return detail::current_machine; }
  Machine* previous_;
};

// Software interrupt: loads the registers, runs the service, writes all ten back.
void Intr(Byte number, Registers& regs);

// The 64 KiB window at segment A000h. Offsets are 16-bit, so no access leaves it.
inline Byte* VideoMemory() { return CurrentMachine().video_window(); }
inline void ChargeVideoWrites(std::uint64_t count) { CurrentMachine().charge_video_writes(count); }
inline void ChargeVideoReads(std::uint64_t count) { CurrentMachine().charge_video_reads(count); }

// A byte of memory by segment and offset (the BIOS model byte is at F000:FFFE, the
// program's data area at Machine::kDataSegment).
Byte PeekByte(Word segment, Word offset);
void PokeByte(Word segment, Word offset, Byte value);

// The PC's I/O ports, a byte or a word (the word as two byte accesses, low byte first).
Byte InPort(Word port);
void OutPort(Word port, Byte value);
Word InPortWord(Word port);
void OutPortWord(Word port, Word value);

// Start-up of the run-time services apart from the keyboard and console.
void StartRunTime();
// Start-up of the keyboard and console services: a text mode is kept, any other mode
// is left for 80x25 colour text (mode 3).
void StartKeyboardAndConsole();

bool KeyWaiting();
Byte NextKey();
void WaitMs(Word ms);
Word RandomBelow(Word n);
void SeedRandom();
// The first blank-separated word of the command line; empty when there is none.
std::string FirstArgument();
// Decimal digits right-aligned in `width`, padded with blanks; a longer number is not cut.
std::string FormatNumber(long value, int width);
void ConsoleWrite(std::string_view text);
void ConsoleNewLine();
[[noreturn]] void EndProgram(int code);

// The graphics system: its start-up, open, close and detect.
inline constexpr SignedWord kDetect = 0;
inline constexpr SignedWord kDriverVga = 9;
inline constexpr SignedWord kDriverEga = 3;
inline constexpr SignedWord kModeVgaHigh = 2;  // 640x480, 16 colours
inline constexpr SignedWord kModeEgaHigh = 1;  // 640x350, 16 colours
inline constexpr SignedWord kGraphicsNotDetected = -2;
inline constexpr SignedWord kGraphicsDriverNotFound = -3;
void StartGraphics();
void InitGraph(SignedWord& driver, SignedWord& mode, std::string_view driver_path);
void CloseGraph();
void DetectGraph(SignedWord& driver, SignedWord& mode);

}  // namespace platform
