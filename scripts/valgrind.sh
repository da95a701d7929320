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
# cannot: there only the test itself runs under it, and the windowed show runs apart below.
# CTest hands memcheck a log file, which would take the place of a closed standard output:
# that test runs apart too, with memcheck's report on standard error.
window_tests='^WindowXvfbTest\.'
closed_stdout='^cli\.demo_closed_stdout_is_a_run_time_error$'

echo "=== the test suite under memcheck (${dir})"
memcheck_ctest "${options[*]} ${children[*]}" -E "${window_tests}|${closed_stdout}"
memcheck_ctest "${options[*]}" -R "${window_tests}"

echo "=== a closed standard output under memcheck"
err=$(mktemp)
display_file=$(mktemp)
server=
cleanup() {
  rm -f "$err" "$display_file"
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
}
trap cleanup EXIT
status=0
valgrind -q "${options[@]}" "$dir/demo/demo" --headless --keys auto >&- 2>"$err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'Run-time error' "$err"; then
  cat "$err" >&2
  echo "expected status 1 and a run-time error, got status $status" >&2
  exit 1
fi

for program in demo palview; do
  echo "=== a headless show of ${program} under memcheck"
  valgrind -q "${options[@]}" "$dir/$program/$program" --headless --keys auto >/dev/null
done

if command -v Xvfb >/dev/null; then
  echo "=== the show in a window under memcheck"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  server=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  DISPLAY=":$(head -1 "$display_file")" valgrind -q "${options[@]}" "$dir/demo/demo" --speed max \
    --keys "Enter@100ms,Space*9" >/dev/null
fi
echo "valgrind: clean"
