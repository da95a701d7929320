// The web page's front end. The program keeps its blocking structure: at every retrace the
// run sleeps through the page's wall clock, which Asyncify turns into a return to the
// browser's event loop. The page talks to the run through the web_* functions of
// web_front.cpp.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/run_program.h"

namespace platform {

// A program that the page can run.
struct PageProgram {
  ProgramInfo info;
  void (*main)();
};

// Runs the program that the page's address names (its query, "?program=demo&keys=auto"),
// with the address's parameters as the command line's options, under the command line's
// rules. Returns the exit status; the run stays for the page to read its last screen.
int RunPageProgram(const PageProgram* programs, std::size_t count, std::string_view query);

}  // namespace platform
