#!/usr/bin/env bash
# Sets everything up and runs the whole test suite, stage by stage (one function each):
#   suite    the default and address/undefined sanitizer builds, with g++ and with clang
#   tsan     the thread sanitizer build with g++
#   docs     the API reference, with Doxygen's warnings as errors
#   fuzz     a short run of every fuzz target (FUZZ_SECONDS each, default 30; in CI too)
#   package  plain builds of the whole tree as a packager makes them (Release with g++ and
#            static libraries, MinSizeRel with clang and shared ones), each installed into
#            a temporary prefix, its documentation checked (share/doc/lumarc, man 3
#            lumarc), and the program of docs/programming.md built against it with
#            find_package and Lumarc::Lumarc and with pkg-config (and once with
#            add_subdirectory) and run headless
#   web      the web page, built with emscripten, its module run under Node and the page in
#            headless Chromium, against the native programs
# Usage: test.sh [STAGE...]   (all stages by default; JOBS sets the parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Configures DIR with the preset and compiler, builds it and runs its tests.
build_and_test() {
  local preset=$1 compiler=$2 dir=$3
  echo "=== ${preset} preset with ${compiler} (${dir})"
  cmake --preset "${preset}" -B "${dir}" -DCMAKE_CXX_COMPILER="${compiler}" >/dev/null
  cmake --build "${dir}" -j "${jobs}"
  ctest --test-dir "${dir}" --output-on-failure -j "${jobs}"
}

stage_suite() {
  local compiler preset
  for compiler in g++ clang++; do
    for preset in default asan; do
      build_and_test "${preset}" "${compiler}" "build/${preset}-${compiler%++}"
    done
  done
}

stage_tsan() {
  build_and_test tsan g++ build/tsan-g
}

stage_docs() {
  echo "=== API reference (build/default-g/docs/html)"
  cmake --preset default -B build/default-g -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build build/default-g --target docs
}

# The documentation a user of the package reads: the pages, lumarc(3) where man finds it,
# and the API reference when Doxygen is there to make it.
check_installed_docs() {
  local prefix=$1 doc="$1/share/doc/lumarc" page
  for page in README.md programming.md programming.png pace.md trace.md recording.md web.md; do
    test -s "${doc}/${page}" || { echo "not installed: ${doc}/${page}" >&2; return 1; }
  done
  if command -v man >/dev/null; then
    man -M "${prefix}/share/man" -w 3 lumarc >/dev/null || { echo "man 3 lumarc finds no page" >&2; return 1; }
  else
    test -s "${prefix}/share/man/man3/lumarc.3" || { echo "not installed: lumarc(3)" >&2; return 1; }
  fi
  if command -v doxygen >/dev/null; then
    test -s "${doc}/html/index.html" || { echo "not installed: the API reference" >&2; return 1; }
  fi
}

# A plain build of the whole tree, no preset and no flags of ours, installed and used.
package_build() {
  local compiler=$1 build_type=$2 shared=$3 consumer_options=("${@:4}")
  local dir="build/package-${build_type,,}-${compiler%++}" prefix
  echo "=== plain ${build_type} build with ${compiler}, BUILD_SHARED_LIBS=${shared} (${dir})"
  prefix=$(mktemp -d)
  cmake -S . -B "${dir}" -G Ninja -DCMAKE_BUILD_TYPE="${build_type}" -DCMAKE_CXX_COMPILER="${compiler}" \
    -DBUILD_SHARED_LIBS="${shared}" -DCMAKE_INSTALL_PREFIX="${prefix}" >/dev/null
  cmake --build "${dir}" -j "${jobs}"
  cmake --install "${dir}" >/dev/null
  "${prefix}/bin/demo" --version
  check_installed_docs "${prefix}"
  # The build's own window module is put aside, so that the programs must find the installed one.
  mv "${dir}/lib/lumarc" "${dir}/lib/lumarc.aside"
  local status=0
  bash scripts/consume-docs-program.sh "${consumer_options[@]}" "${prefix}" "${dir}/consumer" || status=$?
  mv "${dir}/lib/lumarc.aside" "${dir}/lib/lumarc"
  rm -rf "${prefix}"
  return $status
}

stage_package() {
  package_build g++ Release OFF --subdirectory
  package_build clang++ MinSizeRel ON
}

# Each fuzz target briefly; scripts/fuzz.sh runs them longer when asked.
stage_fuzz() {
  echo "=== fuzz targets, ${FUZZ_SECONDS:-30} s each"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
}

# The page against the native programs of the suite's default g++ build.
stage_web() {
  echo "=== web page under Node and in headless Chromium (build/web)"
  LUMARC_NATIVE_BUILD=build/default-g bash scripts/web.sh test
}

all_stages=(suite tsan docs package fuzz web)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  declare -F "stage_${stage}" >/dev/null || { echo "test.sh: no stage '${stage}' (${all_stages[*]})" >&2; exit 2; }
done

bash scripts/install-deps.sh --tests
for stage in "${stages[@]}"; do
  "stage_${stage}"
done
echo "=== all passed: ${stages[*]}"
