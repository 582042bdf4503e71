#!/usr/bin/env bash
# Builds and runs the whole suite twice: a normal build, then an AddressSanitizer +
# UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== normal build"
scripts/build.sh release
(cd build && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build (address, undefined)"
scripts/build.sh sanitize
(cd build-asan && ctest --output-on-failure -j "$jobs")

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing the content loader briefly"
  scripts/fuzz.sh 60
fi
