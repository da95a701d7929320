#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the default and address/undefined
# sanitizer builds, each with g++ and with clang, the thread sanitizer build with g++, and
# a short run of every fuzz target (FUZZ_SECONDS each, default 30; in CI as well).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
for compiler in g++ clang++; do
  for preset in default asan; do
    dir="build/${preset}-${compiler%++}"
    echo "=== ${preset} preset with ${compiler} (${dir})"
    cmake --preset "${preset}" -B "${dir}" -DCMAKE_CXX_COMPILER="${compiler}" >/dev/null
    cmake --build "${dir}" -j "${jobs}"
    ctest --test-dir "${dir}" --output-on-failure -j "${jobs}"
  done
done

dir=build/tsan-g
echo "=== tsan preset with g++ (${dir})"
cmake --preset tsan -B "${dir}" -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build "${dir}" -j "${jobs}"
ctest --test-dir "${dir}" --output-on-failure -j "${jobs}"

# Each fuzz target briefly; scripts/fuzz.sh runs them longer when asked.
fuzz_stage() {
  echo "=== fuzz targets, ${FUZZ_SECONDS:-30} s each"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
}
fuzz_stage
