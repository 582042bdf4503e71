#!/usr/bin/env bash
# Builds and runs the whole suite twice: the normal build (optimised as players and packagers build
# it) and an AddressSanitizer + UndefinedBehaviorSanitizer build, which also makes the fuzzer. In
# between, the browser build is built and played by touch in a headless browser (scripts/test_web.sh).
# Before that the content is checked: the generator's files are up to date and every content file
# reads. The suite runs with HOME pointing at a fresh empty folder, which must still be empty after.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
started=$SECONDS
# Says how long the stage took, so that the budget of a small machine can be kept.
stage() { echo "== $1 (at $((SECONDS - started)) s)"; }
# Runs the suite of one build folder with no home of its own to write to.
suite() {
  (cd "$1" && HOME="$home" XDG_DATA_HOME= ctest --output-on-failure -j "$jobs")
  if [ -n "$(ls -A "$home")" ]; then
    echo "test.sh: the suite wrote into its home folder:" >&2
    find "$home" >&2
    exit 1
  fi
}

stage "normal build"
# The game and its suite; the benchmarks build with everything else in an everyday build
# (scripts/build.sh release) and are run by hand, so the test command leaves them out.
scripts/build.sh release stampedo stampedo_tests
stage "content: the generated files are up to date and every file checks"
scripts/make_level_content.py --check
build/stampedo --check-content
suite build

stage "browser build, and the browser test in a phone's viewport"
scripts/test_web.sh

stage "sanitizer build (address, undefined)"
scripts/build.sh sanitize
suite build-asan

if [ -x scripts/fuzz.sh ]; then
  stage "fuzzing the content loader briefly"
  scripts/fuzz.sh 60
fi
stage "done"
