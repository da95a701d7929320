#!/usr/bin/env bash
# Measures the figures of docs/performance.md on this machine: a Release build, the
# headless runs' wall times (with hyperfine, when it is installed) and the drawing
# benchmark's ratios against its baselines, all from one run of one binary.
# CORE=N pins the benchmark to one processor (default 0), which steadies it on a busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build/release
cmake -S . -B "${dir}" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "${dir}" -j 4 --target demo palview lumarc_bench pace_bench

if command -v hyperfine >/dev/null; then
  # Exit status 3 (the script has no more keys) is the far timed key's expected end.
  hyperfine -N -i -w 5 -r 30 --style basic \
    "${dir}/palview/palview --headless --keys auto" \
    "${dir}/demo/demo --headless --keys auto" \
    "${dir}/demo/demo --headless --keys auto /b" \
    "${dir}/demo/demo --headless --keys Space@1000000s" \
    "${dir}/demo/demo --headless --keys Space@1000000000s" \
    "${dir}/demo/demo --version" \
    --export-json "${dir}/headless-times.json" >/dev/null
  # Plain and recorded runs one after the other, so that both see the same machine.
  recording="$(mktemp -d)"
  hyperfine -N -w 5 -r 40 --style basic \
    "${dir}/demo/demo --headless --keys auto" \
    "${dir}/demo/demo --headless --keys auto --record ${recording}/show.gif" \
    "${dir}/demo/demo --headless --keys auto /b" \
    "${dir}/demo/demo --headless --keys auto --record ${recording}/show.gif /b" \
    --export-json "${dir}/record-times.json" >/dev/null
  rm -rf "${recording}"
  python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("%7.1f ms median  %s" % (r["median"] * 1000, r["command"]))
runs = json.load(open(sys.argv[2]))["results"]
for plain, recorded in ((runs[0], runs[1]), (runs[2], runs[3])):
    print("%7.1f ms median, %.1f ms of CPU  %s" % (recorded["median"] * 1000,
          (recorded["user"] + recorded["system"]) * 1000, recorded["command"]))
    print("   recorded / plain: %.2f (at most 1.5)" % (recorded["median"] / plain["median"]))' \
    "${dir}/headless-times.json" "${dir}/record-times.json"
else
  echo "hyperfine is not installed: skipping the wall times" >&2
fi

"${dir}/bench/pace_bench" --benchmark_filter=Headless

taskset -c "${CORE:-0}" "${dir}/bench/lumarc_bench" --benchmark_repetitions=9 --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    $1 ~ /_median"?$/ { name = $1; gsub(/"|_median/, "", name); ns[name] = $3; print name ": " $3 " ns" }
    END {
      printf "HLine full width / memset of the rows:   %.2f (at least 0.8)\n", ns["BM_MemsetRows"] / ns["BM_HLineFullWidth"]
      printf "VLine columns / plain column loop:       %.2f (at least 0.9)\n", ns["BM_ColumnLoop"] / ns["BM_VLineColumns"]
      printf "FillBox whole screen / one memset:       %.2f (at least 0.5)\n", ns["BM_MemsetWholeScreen"] / ns["BM_FillBoxWholeScreen"]
    }'
