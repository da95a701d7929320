#!/usr/bin/env bash
# Runs the whole test suite under valgrind's memcheck, then headless shows of both
# programs and the show in a window on a virtual X server: any invalid access, use of
# uninitialised memory or definite leak fails it. Takes about ten minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-4}
dir=build/valgrind
cmake --preset default -B "$dir" -DLUMARC_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"

# Status 99 is memcheck's, apart from every status that the programs give. scripts/valgrind.supp
# names the reports about libraries outside the project that are left alone; their names
# stay known after they are unloaded, so that the suppressions can match them.
options=(--error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite --keep-debuginfo=yes
         --suppressions="$PWD/scripts/valgrind.supp")
# The command-line tests start the programs: memcheck follows them, but not the system's
# own tools (the shell's grep, Xvfb).
children=(--trace-children=yes "--trace-children-skip=/usr/bin/*,/bin/*")

# CTest under memcheck with the options given first, then CTest's own.
memcheck_ctest() {
  local memcheck_options=$1
  shift
  ctest --test-dir "$dir" -T memcheck -j "$jobs" --output-on-failure "$@" \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite MemoryCheckCommandOptions="$memcheck_options"
}

# The window's end-to-end tests keep to the wall clock, which a program under memcheck
# cannot: there only the test itself runs under memcheck, and the windowed show runs apart
# below. CTest hands memcheck a log file, which would take the place of a closed standard
# output: the command-line cases that close it run apart too, with memcheck on standard error.
window_tests='^WindowXvfbTest\.'
mapfile -t closed_stdout < <(grep -E '^[a-z_]+ .*>&-' tests/cli/cases.txt | cut -d' ' -f1)
closed_pattern=$(printf '|^cli\\.%s$' "${closed_stdout[@]}")

echo "=== the test suite under memcheck (${dir})"
memcheck_ctest "${options[*]} ${children[*]}" -E "${window_tests}${closed_pattern}"
memcheck_ctest "${options[*]}" -R "${window_tests}"

scratch=$(mktemp -d)
server=
cleanup() {
  rm -rf "$scratch"
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
}
trap cleanup EXIT

echo "=== the cases with a closed standard output under memcheck"
for program in demo palview; do
  printf '#!/bin/sh\nexec valgrind -q %s "%s" "$@"\n' "${options[*]}" "$PWD/$dir/$program/$program" \
    >"$scratch/$program"
  chmod +x "$scratch/$program"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$dir/CMakeCache.txt")
for name in "${closed_stdout[@]}"; do
  LUMARC_VERSION=$version bash tests/cli/run_case.sh tests/cli/cases.txt "$name" "$scratch/demo" \
    "$scratch/palview" "$dir/examples/sprite" "$dir/examples/catcher" "$dir/tests/host/realtime" "$scratch/cases/$name"
  echo "cli.$name: passed"
done

for program in demo palview; do
  echo "=== a headless show of ${program} under memcheck"
  valgrind -q "${options[@]}" "$dir/$program/$program" --headless --keys auto >/dev/null
done

if command -v Xvfb >/dev/null; then
  echo "=== the show in a window under memcheck"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
  server=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -1 "$scratch/display")" valgrind -q "${options[@]}" "$dir/demo/demo" --close-at-end --speed max \
    --keys "Enter@100ms,Space*9" >/dev/null
fi
echo "valgrind: clean"
