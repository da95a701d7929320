/*
 * Hands catcher::Main to the platform's runner, with its Info and the command line.
 */
#include "catcher/catcher.h"

int main(int argc, char** argv) { return platform::RunProgram(catcher::Info(), argc, argv, catcher::Main); }
