// Modules that the host loads only when a run needs them (the window, video recording), so
// that a run without them never loads their libraries.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where module `file` is looked for, in order: next to the executable, in the installed
// layout's library directory relative to it, beside the library that holds the front ends
// (a program built against an installed Lumarc), where this build made it (a program that
// adds Lumarc's sources), and where it was to be installed.
std::vector<std::string> ModuleCandidates(const std::string& file, const std::string& executable_dir,
                                          const std::string& library_dir);

// Loads module `file`, the first of its candidates that exists, and gives its entry point
// `symbol`; the module stays loaded for the life of the process. Null when it cannot, with
// `why_not` naming it as `what` ("the window module"): missing, or not loadable.
void* LoadHostModule(const std::string& file, const char* symbol, const std::string& what, std::string& why_not);

}  // namespace platform
