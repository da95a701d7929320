#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
# With "web", those of the web page too: its build and its test in a browser.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-dev
          libgtest-dev libbenchmark-dev libpng-dev libgif-dev libsdl2-dev
          xvfb xauth libx11-dev)
if [ "${1:-}" = web ]; then
  packages+=(emscripten nodejs chromium python3)
  # Some node packages bring npm along; Debian's own needs its npm package.
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
