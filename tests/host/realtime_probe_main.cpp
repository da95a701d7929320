// The real-time probe as a program, for the command-line cases.
#include "platform/run_program.h"
#include "realtime_probe.h"

int main(int argc, char** argv) {
  return platform::RunProgram({"realtime", "Draws at every retrace and writes what it reads of the keyboard.", ""},
                              argc, argv, realtime_probe::Main);
}
