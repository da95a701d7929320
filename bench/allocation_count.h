// Counts the program's allocations, so that a benchmark can show that a loop makes none.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// Allocations through operator new since the program began.
long AllocationsSoFar();

// Counts the allocations between its making and report(), per iteration.
class AllocationCount {
 public:
  AllocationCount() : start_(AllocationsSoFar()) {}
  void report(benchmark::State& state) const {
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationsSoFar() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  long start_;
};

}  // namespace bench
