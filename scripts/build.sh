#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [release|sanitize|plain] [TARGET...]
#   release   build/        optimised (-O3, as a packager's Release) with debug information: the
#                           everyday build, the one players run, and CI's first run
#   sanitize  build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer, optimised (-O2) with
#                           debug information and assertions on, for CI's second run and the soak
#   plain     build-plain/  a plain -DCMAKE_BUILD_TYPE=Release, as packagers build it
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift $(($# > 0 ? 1 : 0))
case "$flavour" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g -DNDEBUG" -DSTAMPEDO_SANITIZE=OFF) ;;
  sanitize) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DSTAMPEDO_SANITIZE=ON -DSTAMPEDO_BENCH=OFF) ;;
  plain) dir=build-plain; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "build.sh: unknown flavour '$flavour' (release, sanitize or plain)" >&2; exit 2 ;;
esac
# A compiler cache, where there is one, serves every checkout of the tree: paths are taken relative
# to the checkout and its folder is left out of the key.
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
# STAMPEDO_JOBS caps the parallel compile jobs (several builds on one machine share its memory).
# Targets after the flavour build only those (e.g. stampedo); none builds everything.
ninja -C "$dir" ${STAMPEDO_JOBS:+-j "$STAMPEDO_JOBS"} "$@"
