/*
 * Hands sprite::Main to the platform's runner, with its name, description and command line.
 */
#include "platform/run_program.h"
#include "sprite/sprite.h"

int main(int argc, char** argv) {
  return platform::RunProgram(
      {"sprite", "A sprite moved by the cursor keys over a double-buffered background; any other key ends it.", ""},
      argc, argv, sprite::Main);
}
