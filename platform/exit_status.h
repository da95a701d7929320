/// @file
/// How a program's run ends: the exit statuses the system gives, and ProgramExit, which
/// ends the program from anywhere below its entry.
#pragma once

#include <string>

namespace platform {

/// The program ended by itself (EndProgram(0)).
inline constexpr int kExitSuccess = 0;
/// A failure of the front end or the console: a file that cannot be written, an output
/// error, a lost display.
inline constexpr int kExitFailure = 1;
/// A bad command line (or page address).
inline constexpr int kExitUsage = 2;
/// A run without a keyboard whose key script has no key for the program's wait, or in
/// which a minute of machine time passed with nothing from the script and no end.
inline constexpr int kExitScriptEnded = 3;
/// The run reached the machine time that --until gives before the program ended: a
/// deliberate end, but not the program's own.
inline constexpr int kExitUntil = 4;
/// Ctrl-Break, or a stop: a signal, a closed window, the page's stop.
inline constexpr int kExitStopped = 255;

/// Ends the program: thrown by EndProgram, Ctrl-Break, a console error or a stop, and
/// caught where the front end started the program.
struct ProgramExit {
  int code = kExitSuccess;  ///< the exit status
  std::string message;      ///< for the user's terminal, empty when there is nothing to say
};

}  // namespace platform
