// Runs a program in a web page. The program keeps its blocking structure: at every
// retrace the host yields to the browser (the build's Asyncify turns the sleep into a
// return to the page's event loop), sleeping while the machine is ahead of the wall
// clock. The page talks to the run through the web_* functions of web_host.cpp.
#pragma once

#include <string_view>

namespace platform {

// Runs `program` named `name` with the page's words: the command line's host options
// and the program's own words, one word per line, parsed as the command line is. Returns
// the exit status; the machine stays for the page to read its last screen.
int RunWebProgram(std::string_view name, std::string_view words, void (*program)());

}  // namespace platform
