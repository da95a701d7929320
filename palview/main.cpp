// palview: steps through the palette colours 16 to 247, one key press at a time.
#include "palview/viewer.h"
#include "platform/run_program.h"

int main(int argc, char** argv) { return platform::RunProgram(palview::Info(), argc, argv, palview::Main); }
