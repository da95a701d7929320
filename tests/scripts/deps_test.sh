#!/usr/bin/env bash
# The scripts' choice of packages: missing_packages on made-up systems, where the probes
# answer from a list of what is present. No network, no root, nothing installed.
set -uo pipefail
source "$(dirname "$0")/../../scripts/deps.sh"

present=()
is_present() {
  local item
  for item in "${present[@]}"; do [ "$item" = "$1" ] && return 0; done
  return 1
}
have_command() { is_present "cmd:$1"; }
have_pkg_config() { is_present "pc:$1"; }
have_cmake_package() { is_present "cmake:$1"; }
have_sanitizer() { is_present "asan:$1"; }

# Every probe of each list, taken from the lists themselves so that none is forgotten.
every_build_probe=()
for need in "${LUMARC_BUILD_NEEDS[@]}"; do every_build_probe+=("${need#* }"); done
every_test_probe=()
for need in "${LUMARC_TEST_NEEDS[@]}"; do every_test_probe+=("${need#* }"); done

failures=0
# check NAME "PRESENT..." "EXPECTED MISSING..." NEED...
check() {
  local name=$1 expected=$3
  read -r -a present <<<"$2"
  shift 3
  local got
  got=$(missing_packages "$@" | tr '\n' ' ')
  got=${got% }
  if [ "$got" != "$expected" ]; then
    echo "FAIL $name: missing '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

check "everything for playing is there" "${every_build_probe[*]}" "" "${LUMARC_BUILD_NEEDS[@]}"
check "a bare system needs every build package" "" \
  "build-essential cmake ninja-build pkg-config libpng-dev libgif-dev libsdl2-dev libx11-dev libavcodec-dev libavformat-dev libavutil-dev" \
  "${LUMARC_BUILD_NEEDS[@]}"
check "only the missing library" \
  "cmd:c++ cmd:cmake cmd:ninja cmd:pkg-config pc:libpng cmake:GIF pc:x11 pc:libavcodec pc:libavformat pc:libavutil" \
  "libsdl2-dev" "${LUMARC_BUILD_NEEDS[@]}"
check "the video libraries" "cmd:c++ cmd:cmake cmd:ninja cmd:pkg-config pc:libpng cmake:GIF pc:sdl2 pc:x11 pc:libavutil" \
  "libavcodec-dev libavformat-dev" "${LUMARC_BUILD_NEEDS[@]}"
check "the tests add their own" "${every_build_probe[*]} cmd:clang++ pc:gtest pc:benchmark cmd:Xvfb cmd:xauth" \
  "libclang-rt-dev libswscale-dev doxygen valgrind" "${LUMARC_BUILD_NEEDS[@]}" "${LUMARC_TEST_NEEDS[@]}"
check "everything for the tests is there" "${every_build_probe[*]} ${every_test_probe[*]}" "" \
  "${LUMARC_BUILD_NEEDS[@]}" "${LUMARC_TEST_NEEDS[@]}"
check "the web page's packages, npm only where no npm is found" "${every_build_probe[*]} cmd:node cmd:npm" \
  "emscripten chromium python3" "${LUMARC_BUILD_NEEDS[@]}" "${LUMARC_WEB_NEEDS[@]}"
check "a package named by two needs is listed once" "" "libfoo-dev" "libfoo-dev pc:foo" "libfoo-dev cmd:foo"

# A need that cannot be read is an error, not a silent pass.
if missing_packages "libfoo-dev nonsense" >/dev/null 2>&1; then
  echo "FAIL an unreadable need passed"
  failures=$((failures + 1))
fi

# The real probes, on this machine: a command that cannot exist is missing.
source "$(dirname "$0")/../../scripts/deps.sh"
[ "$(missing_packages "nothing-such cmd:lumarc-no-such-command")" = "nothing-such" ] ||
  { echo "FAIL the real command probe"; failures=$((failures + 1)); }

# ... and the CMake probe leaves nothing in the folder it is run from.
probe_dir=$(mktemp -d)
(cd "$probe_dir" && have_cmake_package LumarcNoSuchPackage) && { echo "FAIL a package that cannot exist was found"; failures=$((failures + 1)); }
[ -z "$(ls -A "$probe_dir")" ] || { echo "FAIL the CMake probe left files behind"; failures=$((failures + 1)); }
rm -rf "$probe_dir"

[ $failures -eq 0 ] && echo "all cases pass"
exit $((failures > 0))
