/*
 * Hands paint::Main to the platform's runner, with its name, description and command line.
 */
#include "paint/paint.h"
#include "platform/run_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram(
      {"paint", "Paint with the mouse; pick a colour from the strip at the bottom; any key ends it.", ""}, argc,
      argv, paint::Main);
}
