#!/usr/bin/env bash
# Sets everything up, builds, and plays the demo. Extra arguments go to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target demo palview

./build/default/demo/demo --headless --keys auto --snapshot out/demo "$@"
