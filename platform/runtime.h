/// @file
/// The run-time services and the platform operations that the programs and the library
/// call: thin functions over the machine that the front end has made current. Nothing of
/// the machine itself is visible here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/direct_access.h"
#include "platform/registers.h"
#include "platform/types.h"

namespace platform {

/// The segment of the program's data area: 64 KiB of conventional memory where a program
/// keeps the tables that BIOS services read and fill through ES:DX.
inline constexpr Word kDataSegment = 0x2000;

/// Software interrupt: loads the registers, runs the service, writes all ten back.
void Intr(Byte number, Registers& regs);

/// VideoWritesBeforeEvent's answer when writes take no time at all.
inline constexpr std::uint64_t kNoLimit = UINT64_MAX;

// The pixel layer's calls are inline: they run for every run of pixels the library draws.

/// The 64 KiB window at segment A000h, for writing: handing it out counts as a change of
/// the screen. Offsets are 16-bit, so no access leaves it.
inline Byte* VideoMemory() {
  detail::DirectAccess& pc = *detail::current_direct_access;
  ++pc.screen_changes;
  return pc.window;
}
/// The same window for reading only: no change of the screen.
inline const Byte* VideoMemoryForReading() { return detail::current_direct_access->window; }
namespace detail {
// Writes into video memory that have been made, charged at `cost_ns`.
inline void ChargeWritesMade(DirectAccess& pc, std::uint64_t cost_ns) {
  ++pc.screen_changes;
  pc.poll_streak = 0;
  pc.now_ns += cost_ns;
  if (pc.now_ns >= pc.next_event_ns) ServiceDueEvents();
}
}  // namespace detail

/// Charges the machine's clock for `count` bytes written to video memory directly.
inline void ChargeVideoWrites(std::uint64_t count) {
  detail::DirectAccess& pc = *detail::current_direct_access;
  detail::ChargeWritesMade(pc, count * pc.write_ns);
}
/// Charges the machine's clock for `count` bytes moved or stored into video memory as a
/// block (a string move such as rep movsw), at the pace of the card's bus rather than of a
/// loop: what copies of whole pictures and runs of one colour cost.
inline void ChargeVideoBlockWrites(std::uint64_t count) {
  detail::DirectAccess& pc = *detail::current_direct_access;
  detail::ChargeWritesMade(pc, count * pc.block_write_ns);
}
/// Charges the machine's clock for `count` bytes read from video memory directly.
inline void ChargeVideoReads(std::uint64_t count) {
  detail::DirectAccess& pc = *detail::current_direct_access;
  pc.poll_streak = 0;
  pc.now_ns += count * pc.read_ns;
  if (pc.now_ns >= pc.next_event_ns) detail::ServiceDueEvents();
}
/// Charges `count` direct writes before they are made, if no retrace or other event falls
/// inside them; false, with nothing charged, if one does (then write first, charge after).
inline bool ChargeVideoWritesAhead(std::uint64_t count) {
  detail::DirectAccess& pc = *detail::current_direct_access;
  // A run is at most the 64 KiB window at microseconds a byte: the product cannot overflow.
  const std::uint64_t cost_ns = count * pc.write_ns;
  if (pc.now_ns + cost_ns >= pc.next_event_ns) return false;
  ++pc.screen_changes;
  pc.poll_streak = 0;
  pc.now_ns += cost_ns;
  return true;
}
/// VideoMemory() and ChargeVideoWritesAhead(count) in one: the window, with `charged` true
/// when the writes are paid for already; when false, the caller writes and then calls
/// ChargeVideoWrites(count), so that the event inside them sees the screen as it would.
inline Byte* VideoMemoryForWrites(std::uint64_t count, bool& charged) {
  detail::DirectAccess& pc = *detail::current_direct_access;
  ++pc.screen_changes;
  const std::uint64_t cost_ns = count * pc.write_ns;
  charged = pc.now_ns + cost_ns < pc.next_event_ns;
  if (charged) {
    pc.poll_streak = 0;
    pc.now_ns += cost_ns;
  }
  return pc.window;
}
/// How many direct writes fit before the clock's next event: that many may go in any
/// order. kNoLimit when writes cost no time.
inline std::uint64_t VideoWritesBeforeEvent() {
  const detail::DirectAccess& pc = *detail::current_direct_access;
  if (pc.now_ns >= pc.next_event_ns) return 0;
  if (pc.write_ns == 0) return kNoLimit;
  return (pc.next_event_ns - pc.now_ns - 1) / pc.write_ns;
}

/// A byte of memory by segment and offset (the BIOS model byte is at F000:FFFE, the
/// program's data area at kDataSegment).
Byte PeekByte(Word segment, Word offset);
/// Writes a byte of memory by segment and offset: the program's data area, the A000h window or
/// the text buffer; writes anywhere else are lost.
void PokeByte(Word segment, Word offset, Byte value);
/// Writes `count` bytes as PokeByte would one by one from `offset` on (the offset wraps
/// within the segment): the run-time's block copy into memory.
void PokeBytes(Word segment, Word offset, const Byte* bytes, Word count);

/// Reads a byte from one of the PC's I/O ports, charged to the clock.
Byte InPort(Word port);
/// Writes a byte to an I/O port, charged to the clock.
void OutPort(Word port, Byte value);
/// Reads a word from `port` as two byte reads, the low byte first.
Word InPortWord(Word port);
/// Writes a word to `port` as two byte writes, the low byte first.
void OutPortWord(Word port, Word value);

/// A handler of a hardware interrupt: interrupt 08h (IRQ 0, the timer's tick) or 1Ch (the
/// BIOS's call for programs at each tick). It runs on the program's own thread, between
/// two of its calls into the PC, and never while another handler runs.
using InterruptHandler = void (*)();
/// The handler that interrupt 08h or 1Ch calls now: the BIOS's own until a program sets its
/// own. A handler that chains calls the one it replaced. Any other number ends the program
/// with a run-time error, since no other vector can be set.
InterruptHandler GetVector(Byte number);
/// Makes `handler` the one that interrupt 08h or 1Ch calls from now on. A handler of 08h
/// that does not call the BIOS's stops the BIOS's tick count, as on the PC.
void SetVector(Byte number, InterruptHandler handler);

/// Start-up of the run-time services apart from the keyboard and console.
void StartRunTime();
/// Start-up of the keyboard and console services: a text mode is kept, any other mode
/// is left for 80x25 colour text (mode 3).
void StartKeyboardAndConsole();

/// Whether a key is waiting in the BIOS buffer (a poll, charged to the clock).
bool KeyWaiting();
/// The next key code, waiting for one if need be; a key without a character code gives 0,
/// then its scan code at the next call.
Byte NextKey();
/// Pauses for `ms` milliseconds of machine time.
void WaitMs(Word ms);
/// A random number from 0 to n - 1 (0 when n is 0).
Word RandomBelow(Word n);
/// Seeds the random numbers from the machine's clock.
void SeedRandom();
/// The first blank-separated word of the command line; empty when there is none.
std::string FirstArgument();
/// Decimal digits right-aligned in `width`, padded with blanks; a longer number is not cut.
std::string FormatNumber(long value, int width);
/// Writes text on the console at its cursor (and to standard output); an output error
/// ends the program with a run-time error.
void ConsoleWrite(std::string_view text);
/// Ends the console's line.
void ConsoleNewLine();
/// Ends the program with exit code `code`, unwinding to RunProgram.
[[noreturn]] void EndProgram(int code);

/// InitGraph's driver: detect the adapter.
inline constexpr SignedWord kDetect = 0;
inline constexpr SignedWord kDriverVga = 9;                ///< the VGA driver
inline constexpr SignedWord kDriverEga = 3;                ///< the EGA driver
inline constexpr SignedWord kModeVgaHigh = 2;              ///< 640x480, 16 colours
inline constexpr SignedWord kModeEgaHigh = 1;              ///< 640x350, 16 colours
inline constexpr SignedWord kGraphicsNotDetected = -2;     ///< no adapter detected
inline constexpr SignedWord kGraphicsDriverNotFound = -3;  ///< the driver file is missing
/// Start-up of the graphics system.
void StartGraphics();
/// Opens the graphics system: detects the adapter (with kDetect), loads the driver and
/// sets its mode; on failure `driver` holds the error code.
void InitGraph(SignedWord& driver, SignedWord& mode, std::string_view driver_path);
/// Closes the graphics system: back to the text mode of start-up.
void CloseGraph();
/// The adapter's driver and its highest mode, or kGraphicsNotDetected.
void DetectGraph(SignedWord& driver, SignedWord& mode);

}  // namespace platform
