/*
 * Carries the program from start-up to exit and supplies the key handling its scenes share. Main
 * reads the switch before the show, so lumarc::UseBios is settled when a scene picks its number of
 * passes. The counters are globals that the show's loops overwrite as they run.
 */
#include "demo/frame.h"

#include "demo/show.h"
#include "lumarc/pixels.h"
#include "platform/runtime.h"

namespace demo {

Word SceneCounter = 0;
Word Pass = 0;
Word PassCount = 0;
SignedWord GfxDriver = 0;
SignedWord GfxMode = 0;

// Lines 1, 3, 10 and 15 are empty; the lengths and leading blanks of the others are fixed.
const std::array<std::string_view, kNoticeLines> ClosingNotice = {
    "",
    "Lumarc 1.0",
    "",
    " Every picture of this show was drawn by",
    " Lumarc, a library for the 320 x 200 mode",
    " with 256 colours. It writes into video memory,",
    " or through the video BIOS when it is started,",
    " as demo /b: lines, boxes, shaded boxes, squares",
    " speckles and letters.",
    "",
    "  Keys: any key ends each wait",
    "  Enter cuts the melt.",
    "  Good night.",
    "  The show ends here; enjoy.",
    "",
    " Lumarc is free to use in your own mode 13h programs or",
    " games; read the docs for the calls it offers, and write",
    " something new that makes the palette glow.",
};

void StartModules() {
  platform::StartRunTime();
  platform::StartKeyboardAndConsole();
  platform::StartGraphics();
  lumarc::Start();
}

void ReadSwitch() {
  // Two exact, case-sensitive comparisons of the whole first word.
  if (platform::FirstArgument() == "/b") {
    lumarc::UseBios = 1;
  } else if (platform::FirstArgument() == "/B") {
    lumarc::UseBios = 1;
  } else {
    // Assigned for the default too, so a value left by an earlier Main in the same process cannot
    // carry over.
    lumarc::UseBios = 0;
  }
}

// Drains the queue first, so keys typed during a scene do not skip its wait.
void WaitAnyKey() {
  while (platform::KeyWaiting()) platform::NextKey();
  while (!platform::KeyWaiting()) {
  }
  Byte code = platform::NextKey();
  if (code == 0) platform::NextKey();  // the scan code of a key without a character code
}

bool EnterPending() {
  Byte last = 0;
  if (!platform::KeyWaiting()) return false;
  // With a, Enter, b waiting, this takes a and Enter and leaves b; with only a and b, both are
  // lost and the result is false.
  do {
    last = platform::NextKey();
  } while (platform::KeyWaiting() && last != 13);
  return last == 13;
}

void PrintClosingNotice() {
  for (std::string_view line : ClosingNotice) {
    if (!line.empty()) platform::ConsoleWrite(line);
    platform::ConsoleNewLine();
  }
}

void Main() {
  StartModules();
  ReadSwitch();
  GfxDriver = platform::kDetect;
  platform::InitGraph(GfxDriver, GfxMode, "");
  lumarc::SetMode13();
  PlayShow();
  // The last scene ends without a key wait, so this pause keeps it visible before the graphics
  // close.
  platform::WaitMs(600);
  platform::CloseGraph();
  PrintClosingNotice();
  platform::EndProgram(0);
}

platform::ProgramInfo Info() {
  return {"demo", "Plays a fixed show of Lumarc's drawing; /b or /B draws through the video BIOS.", "[/b]"};
}

}  // namespace demo
