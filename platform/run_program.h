/// @file
/// The programs' entry: parses the host options, builds the machine and its host, runs the
/// program on it, and turns the way it ended into the process's exit code.
#pragma once

#include <string>

#include "platform/exit_status.h"

namespace platform {

/// What --help and the messages say about a program.
struct ProgramInfo {
  std::string name;         ///< "demo": the start of every message
  std::string summary;      ///< one line for --help
  std::string usage_words;  ///< the program's own words, for --help: "[/b]"
};

/// Runs `program` as the PC's program: takes the host options from the command line (the
/// rest is the PC's command line), makes the machine and a window or headless host, and
/// returns the exit status: the program's own (EndProgram), 255 after Ctrl-Break or a stop
/// signal, or one of the codes above. No exception leaves it.
int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*program)());

}  // namespace platform
