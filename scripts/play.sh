#!/usr/bin/env bash
# Builds the game and plays it: in a window when there is a display. Without one, the autopilot
# plays headless for 40 seconds of game time, printing what happens and writing screenshots to
# build/play-shots/ (README.md says how to play in a window). Extra arguments go to the game.
#
# scripts/play.sh --web [--host ADDRESS] [--port PORT] builds the browser version if needed and
# serves it on http://127.0.0.1:8080/ (ADDRESS 0.0.0.0 reaches it from a phone on your network).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --web ]; then
  shift
  scripts/web.sh
  exec python3 scripts/serve_web.py build-web "$@"
fi
scripts/build.sh release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/stampedo "$@"
fi
shots=build/play-shots
rm -rf "$shots"
demo=$(mktemp -d "${TMPDIR:-/tmp}/stampedo-demo-XXXXXX")  # a save of its own: yours stays as it is
trap 'rm -rf "$demo"' EXIT
echo "No display here, so the autopilot plays for you, headless (README.md: playing in a window)."
./build/stampedo --headless --autopilot --frames 2400 --data-dir "$demo" --shots "$shots" --shot-every 4 \
  --report "$shots/report.json" "$@"
echo "Screenshots of the run: $(ls "$shots"/*.png | wc -l) in $shots/; its summary: $shots/report.json"
