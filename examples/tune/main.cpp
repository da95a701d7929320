/*
 * Hands tune::Main to the platform's runner, with its Info and command line.
 */
#include "tune/tune.h"

int main(int argc, char** argv) { return platform::RunProgram(tune::Info(), argc, argv, tune::Main); }
