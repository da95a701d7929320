// What the fuzz targets share: a check that stops the run with a message when a property
// fails, so that libFuzzer records the input as a finding, and a mark for loops that need
// no coverage.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// For a target's own loops over pictures and windows: coverage of a check teaches the
// fuzzer nothing, and tracing its comparisons would cost most of each run. The sanitizers
// still check them.
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
