#!/usr/bin/env bash
# Sets everything up, builds, and plays the demo: in a window where one can open, and
# otherwise headless with a key pressed at every wait. Either way the show is recorded as
# out/demo/show.gif; a headless run also leaves PNG snapshots beside it. Extra arguments
# go to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target demo palview

exec ./build/default/demo/demo --snapshot out/demo --record out/demo/show.gif "$@"
