// Counts the program's allocations, so that a benchmark can show that a loop makes none.
#pragma once

namespace bench {

// Allocations through operator new since the program began.
long AllocationsSoFar();

}  // namespace bench
