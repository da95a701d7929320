#!/usr/bin/env bash
# Sets everything up, builds, and plays the demo: in a window where there is a display,
# otherwise headless, recording the show as out/demo/show.gif with PNG snapshots beside
# it. Extra arguments go to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target demo palview

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/default/demo/demo "$@"
fi
echo "play-demo: no display; playing the show headless, with a key at every wait" >&2
exec ./build/default/demo/demo --headless --keys auto --snapshot out/demo \
  --record out/demo/show.gif "$@"
