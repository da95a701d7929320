#include "platform/runtime.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/pc/machine.h"

namespace platform {

namespace {

Machine* current_machine = nullptr;

// What the inline calls of runtime.h reach when no machine runs: a clock whose next event
// is always due (so the first charge asks for the machine) and a window of its own.
std::array<Byte, kVideoWindowBytes> no_machine_window{};
detail::DirectAccess no_machine{no_machine_window.data()};

// A call of the run-time or the library outside a run: there is nothing to act on, and no
// RunProgram to hand an exit to, so the process ends here rather than on a null machine.
[[noreturn]] void NoMachineRuns() {
  std::fputs(
      "error: a Lumarc or run-time call was made where no machine runs; call it from the program "
      "that platform::RunProgram runs\n",
      stderr);
  std::exit(kExitFailure);
}

}  // namespace

detail::DirectAccess* detail::current_direct_access = &no_machine;
void detail::ServiceDueEvents() { CurrentMachine().service_events(); }

Machine& CurrentMachine() {
  if (!current_machine) NoMachineRuns();
  return *current_machine;
}
Machine* CurrentMachineOrNull() { return current_machine; }
void SetCurrentMachine(Machine* machine) {
  current_machine = machine;
  detail::current_direct_access = machine ? &machine->direct_access() : &no_machine;
}

void Intr(Byte number, Registers& regs) { CurrentMachine().interrupt(number, regs); }

Byte PeekByte(Word segment, Word offset) { return CurrentMachine().read_byte(segment, offset); }
void PokeByte(Word segment, Word offset, Byte value) { CurrentMachine().poke(segment, offset, value); }
void PokeBytes(Word segment, Word offset, const Byte* bytes, Word count) {
  CurrentMachine().poke_block(segment, offset, bytes, count);
}

Byte InPort(Word port) { return CurrentMachine().in_port(port); }
void OutPort(Word port, Byte value) { CurrentMachine().out_port(port, value); }
Word InPortWord(Word port) { return CurrentMachine().in_port_word(port); }
void OutPortWord(Word port, Word value) { CurrentMachine().out_port_word(port, value); }

InterruptHandler GetVector(Byte number) { return CurrentMachine().vector(number); }
void SetVector(Byte number, InterruptHandler handler) { CurrentMachine().set_vector(number, handler); }

void StartRunTime() {
  // The generator starts from a fixed seed until the program seeds it from the clock.
  CurrentMachine().set_random_seed(0);
}

void StartKeyboardAndConsole() { CurrentMachine().start_keyboard_and_console(); }

bool KeyWaiting() { return CurrentMachine().key_waiting(); }
Byte NextKey() { return CurrentMachine().next_key(); }
void WaitMs(Word ms) { CurrentMachine().wait_ms(ms); }
Word RandomBelow(Word n) { return CurrentMachine().random_below(n); }
void SeedRandom() { CurrentMachine().seed_random(); }

std::string FirstArgument() {
  const std::string& line = CurrentMachine().command_line();
  auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0;
  while (begin < line.size() && is_blank(line[begin])) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !is_blank(line[end])) ++end;
  return line.substr(begin, end - begin);
}

std::string FormatNumber(long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

void ConsoleWrite(std::string_view text) { CurrentMachine().console_write(text); }
void ConsoleNewLine() { CurrentMachine().console_new_line(); }
void EndProgram(int code) { CurrentMachine().end_program(code); }

void StartGraphics() {
  // No driver is loaded until the open.
}
void InitGraph(SignedWord& driver, SignedWord& mode, std::string_view driver_path) {
  CurrentMachine().init_graph(driver, mode, driver_path);
}
void CloseGraph() { CurrentMachine().close_graph(); }
void DetectGraph(SignedWord& driver, SignedWord& mode) { CurrentMachine().detect_graph(driver, mode); }

}  // namespace platform
