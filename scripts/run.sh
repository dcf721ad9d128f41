#!/usr/bin/env bash
# Installs the dependencies, builds Tarvo and starts it: in a window when there
# is a display, otherwise a short headless run rendered to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/stage/bin/tarvo "$@"
fi
# the picture stays with the build, where another user's run cannot collide with it
out="$PWD/build/tarvo-preview.png"
build/stage/bin/tarvo --render "$out" --seconds 20 >/dev/null
echo "No display: rendered 20 seconds headless to $out"
