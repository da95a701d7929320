/*
 * Hands plasma::Main to the platform's runner, with its name, description and command line.
 */
#include "plasma/plasma.h"
#include "platform/run_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram({"plasma", "A plasma whose palette cycles with the retrace; any key ends it.", ""},
                              argc, argv, plasma::Main);
}
