// The page's module: demo and palview in one WebAssembly file, started by name.
#include <emscripten.h>

#include <cstdio>
#include <string_view>

#include "demo/frame.h"
#include "palview/viewer.h"
#include "platform/run_program.h"
#include "platform/front/web/web_front.h"

// Runs `program` ("demo" or "palview") with the page's words, one per line: host options,
// then the program's own words. Returns its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int web_run(const char* program, const char* words) {
  const std::string_view name = program;
  if (name == "demo") return platform::RunWebProgram(name, words, demo::Main);
  if (name == "palview") return platform::RunWebProgram(name, words, palview::Main);
  std::fprintf(stderr, "no program '%s': the page has demo and palview\n", program);
  return platform::kExitUsage;
}
