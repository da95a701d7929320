// The page's module: demo, palview and the tune example in one WebAssembly file, started by
// the page's address.
#include <emscripten.h>

#include <iterator>

#include "demo/frame.h"
#include "palview/viewer.h"
#include "platform/front/web/web_front.h"
#include "tune/tune.h"

namespace {

const platform::PageProgram kPrograms[] = {
    {demo::Info(), demo::Main}, {palview::Info(), palview::Main}, {tune::Info(), tune::Main}};

}  // namespace

// Runs the program that the page's address (its query string) names, with its options.
// Returns its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int web_run(const char* query) {
  return platform::RunPageProgram(kPrograms, std::size(kPrograms), query);
}
