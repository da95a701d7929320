// The demo's frame: its start-up, its switch, its key routines and its shutdown.
#pragma once

#include <array>
#include <string_view>

#include "platform/run_program.h"
#include "platform/types.h"

namespace demo {

using platform::Byte;
using platform::SignedWord;
using platform::Word;

// The program's variables.
extern Word SceneCounter;  // loop counter of the scene loops
extern Word Pass;          // repetition of the shaded boxes
extern Word PassCount;     // 3 repetitions, or 1 through the BIOS
extern SignedWord GfxDriver;
extern SignedWord GfxMode;

inline constexpr std::size_t kNoticeLines = 18;
extern const std::array<std::string_view, kNoticeLines> ClosingNotice;

// The modules' start-ups in order: run-time with keyboard and console, graphics, Lumarc.
void StartModules();
// "/b" or "/B" as the first command-line word selects the BIOS pixel path.
void ReadSwitch();
// Returns after one key press that was not yet waiting when the call began.
void WaitAnyKey();
// Takes the waiting keys up to and including the first Enter; true when it took an Enter.
bool EnterPending();
// The closing notice on the console, each line tested for an output error.
void PrintClosingNotice();

// The whole program: start-up, switch, graphics open, mode 13h, the show, shutdown.
void Main();

// The program's name and what --help says of it.
platform::ProgramInfo Info();

}  // namespace demo
