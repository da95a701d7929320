#!/usr/bin/env bash
# Sets up what building and playing need, builds the programs and the examples into
# build/play, and plays the demo: in a window where a display is, a key from you at each
# wait (Ctrl+F5 saves a screenshot into out/demo); without one headless, a key pressed at
# every wait and PNG snapshots of each wait in out/demo. Either way the show is recorded
# as out/demo/show.gif. Extra arguments go to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset play >/dev/null
cmake --build --preset play --target demo palview plasma sprite paint

args=(--capture-dir out/demo --record out/demo/show.gif)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args+=(--headless --keys auto --snapshot out/demo)
fi
exec ./build/play/demo/demo "${args[@]}" "$@"
