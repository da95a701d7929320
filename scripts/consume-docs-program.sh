#!/usr/bin/env bash
# Builds the program of docs/programming.md against an installed Lumarc, once with
# find_package and its one target Lumarc::Lumarc and once with pkg-config, runs each
# headless (the two must show the same screen) and in a window. The program and its
# CMakeLists.txt are taken from the docs themselves, so that the docs cannot drift. With
# --subdirectory it also builds the program with the source tree added by add_subdirectory,
# which must need neither the tests' nor the benchmarks' libraries.
# Usage: consume-docs-program.sh [--subdirectory] PREFIX WORK_DIR
set -euo pipefail
subdirectory=0
if [ "${1:-}" = --subdirectory ]; then
  subdirectory=1
  shift
fi
prefix=$(realpath "$1")
work=$(realpath -m "$2")
source_dir=$(realpath "$(dirname "$0")/..")
docs="$source_dir/docs/programming.md"
pc_dir=$(dirname "$(find "$prefix" -name lumarc.pc -print -quit)")
libdir=$(dirname "$pc_dir")

# The first fenced block of the given language.
docs_block() {
  awk -v lang="$1" '
    !inside && $0 == "```" lang { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }' "$docs"
}

# Runs a built program headless in its own folder (the files it writes stay there); the
# libraries of a shared build are found in the prefix. Its snapshots go to DIR/out.
run_headless() {
  local program=$1 dir=$2
  rm -rf "$dir/out"
  (cd "$dir" && LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$program" --headless --keys auto --snapshot out >/dev/null)
  test -s "$dir/out/wait-01.png" && test -s "$dir/out/close.png"
}

# Runs a built program in a window on a virtual X server: the window module must be found
# from where the program is. Skipped without Xvfb, except in CI.
run_in_window() {
  local program=$1 log=$2
  if ! command -v xvfb-run >/dev/null; then
    [ -z "${CI:-}" ] || { echo "xvfb-run is missing" >&2; return 1; }
    echo "(no xvfb-run: the window run is skipped)"
    return 0
  fi
  (cd "$(dirname "$log")" && LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    timeout 60 xvfb-run -a "$program" --keys auto --close-at-end >/dev/null 2>"$log")
  if grep -q "running headless" "$log"; then
    cat "$log" >&2
    return 1
  fi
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
run_headless "$work/cmake/build/hello" "$work/cmake"
run_in_window "$work/cmake/build/hello" "$work/cmake/window.log"

echo "--- the docs' program with pkg-config"
(cd "$work/pkg-config" &&
  c++ hello.cpp -o hello $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs lumarc))
run_headless "$work/pkg-config/hello" "$work/pkg-config"
cmp "$work/cmake/out/wait-01.png" "$work/pkg-config/out/wait-01.png"
run_in_window "$work/pkg-config/hello" "$work/pkg-config/window.log"

if [ $subdirectory -eq 1 ]; then
  echo "--- the docs' program with add_subdirectory(Lumarc's sources)"
  mkdir -p "$work/subdirectory"
  cp "$work/cmake/hello.cpp" "$work/subdirectory/hello.cpp"
  sed "s|^find_package(Lumarc.*|add_subdirectory($source_dir lumarc)|" "$work/cmake/CMakeLists.txt" \
    >"$work/subdirectory/CMakeLists.txt"
  grep -q "^add_subdirectory" "$work/subdirectory/CMakeLists.txt"
  cmake -S "$work/subdirectory" -B "$work/subdirectory/build" -G Ninja >/dev/null
  cmake --build "$work/subdirectory/build" --target hello
  if [ -e "$work/subdirectory/build/lumarc/tests" ] || [ -e "$work/subdirectory/build/lumarc/bench" ]; then
    echo "a project that adds Lumarc got its tests or benchmarks" >&2
    exit 1
  fi
  run_headless "$work/subdirectory/build/hello" "$work/subdirectory"
  cmp "$work/cmake/out/wait-01.png" "$work/subdirectory/out/wait-01.png"
  run_in_window "$work/subdirectory/build/hello" "$work/subdirectory/window.log"
fi
echo "--- built and ran headless"
