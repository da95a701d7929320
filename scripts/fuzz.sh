#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan, UBSan) and runs each
# for SECONDS (default 30), at most FUZZ_JOBS (default 4) at once. Fails on any finding:
# the input that tripped a target is kept in build/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#     targets: options key_script lumarc interrupt png gif png_load pcx_load gif_loader
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(options key_script lumarc interrupt png gif png_load pcx_load gif_loader)
jobs=${FUZZ_JOBS:-4}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzzers

bin=build/fuzz/tests/fuzz
work=build/fuzz/corpus      # what the runs add; the seeds in the tree stay as they are
findings=build/fuzz/findings
mkdir -p "$findings"

# Besides the limits of every target: the GIF loader may make no allocation above 1 MB,
# since nothing that it reads needs more than a 320x200 picture.
declare -A limits=([gif_loader]="-malloc_limit_mb=1")

run_target() {
  local target=$1
  mkdir -p "$work/$target"
  # shellcheck disable=SC2086  # the extra limits are words
  "$bin/fuzz_$target" "$work/$target" "tests/fuzz/corpus/$target" \
    -dict="tests/fuzz/$target.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 ${limits[$target]:-} \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$findings/$target.log" 2>&1
}

declare -A status
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( run_target "$target" ) &
  status[$target]=$!
  running=$((running + 1))
done

failed=0
printf '%-12s %12s %s\n' target executions result
for target in "${targets[@]}"; do
  result=clean
  wait "${status[$target]}" || { result="FINDING (see $findings/$target.log)"; failed=1; }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/$target.log" | tail -1)
  printf '%-12s %12s %s\n' "$target" "${execs:-?}" "$result"
done
[ "$failed" -eq 0 ] || { echo "fuzzing found a fault" >&2; exit 1; }
