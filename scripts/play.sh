#!/usr/bin/env bash
# Builds the game and plays it: in a window when there is a display, otherwise a headless run
# that prints what happens. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/stampedo "$@"
fi
echo "No display here: playing headless instead (see README for playing in a window)."
exec ./build/stampedo --headless "$@"
