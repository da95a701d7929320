#!/usr/bin/env bash
# Builds the program of docs/programming.md against an installed Lumarc, once with
# find_package and once with pkg-config, and runs each headless. The program and its
# CMakeLists.txt are taken from the docs themselves, so that the docs cannot drift.
# Usage: consume-docs-program.sh PREFIX WORK_DIR
set -euo pipefail
prefix=$(realpath "$1")
work=$2
docs="$(dirname "$0")/../docs/programming.md"
pc_dir=$(dirname "$(find "$prefix" -name lumarc.pc -print -quit)")
libdir=$(dirname "$pc_dir")

# The first fenced block of the given language.
docs_block() {
  awk -v lang="$1" '
    !inside && $0 == "```" lang { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }' "$docs"
}

# Runs a built program headless; the libraries of a shared build are found in the prefix.
run_headless() {
  local program=$1 out=$2
  rm -rf "$out"
  LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$program" --headless --keys auto --snapshot "$out" >/dev/null
  test -s "$out/wait-01.png" && test -s "$out/close.png"
}

rm -rf "$work"
mkdir -p "$work/cmake" "$work/pkg-config"
docs_block cpp >"$work/cmake/hello.cpp"
docs_block cmake >"$work/cmake/CMakeLists.txt"
cp "$work/cmake/hello.cpp" "$work/pkg-config/hello.cpp"
test -s "$work/cmake/hello.cpp" && test -s "$work/cmake/CMakeLists.txt"

echo "--- the docs' program with find_package(Lumarc)"
cmake -S "$work/cmake" -B "$work/cmake/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake/build"
run_headless "$work/cmake/build/hello" "$work/cmake/out"

echo "--- the docs' program with pkg-config"
(cd "$work/pkg-config" &&
  c++ hello.cpp -o hello $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs lumarc))
run_headless "$work/pkg-config/hello" "$work/pkg-config/out"
echo "--- both built and ran headless"
