// demo: a fixed show of Lumarc's drawing in the 320x200, 256-colour mode.
#include "demo/frame.h"
#include "platform/run_program.h"

int main(int argc, char** argv) { return platform::RunProgram(demo::Info(), argc, argv, demo::Main); }
