#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the default and address/undefined
# sanitizer builds, each with g++ and with clang, the thread sanitizer build with g++, and
# the web page in a browser.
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

# The web page: built with emscripten and run in headless Chromium against the native
# programs of the default g++ build.
web_page() {
  echo "=== web page in headless Chromium (build/web)"
  LUMARC_NATIVE_BUILD=build/default-g bash scripts/web.sh test
}
web_page
