// palview: steps through the palette colours 16 to 247, one key press at a time.
#include "palview/viewer.h"
#include "platform/run_program.h"

int main(int argc, char** argv) {
  const platform::ProgramInfo info{
      "palview", "Shows the palette colours 16 to 247 and steps through them key by key; Esc stops.",
      ""};
  return platform::RunProgram(info, argc, argv, palview::Main);
}
