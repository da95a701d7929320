// The programs' entry: parses the host options, builds the machine and its host, runs the
// program on it, and turns the way it ended into the process's exit code.
#pragma once

#include <string>

namespace platform {

struct ProgramInfo {
  std::string name;         // "demo"
  std::string summary;      // one line for --help
  std::string usage_words;  // the program's own words, for --help: "[/b]"
};

// Exit codes besides the program's own: a failure of the host or the console (a file that
// cannot be written, an output error), usage errors and a key script that ran out.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitScriptEnded = 3;

int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*program)());

}  // namespace platform
