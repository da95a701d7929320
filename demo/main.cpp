// demo: a fixed show of Lumarc's drawing in the 320x200, 256-colour mode.
#include "demo/frame.h"
#include "platform/run_program.h"

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      "demo", "Plays a fixed show of Lumarc's drawing; /b or /B draws through the video BIOS.",
      "[/b]"};
  return platform::RunProgram(info, argc, argv, demo::Main);
}
