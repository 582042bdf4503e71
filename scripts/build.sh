#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [release|sanitize] [TARGET...]
#   release   build/        optimised (-O3, as a packager's Release) with line tables (-g1: a
#                           backtrace's functions and lines, for up to a third less build time): the
#                           everyday build, the one players run, and CI's first run
#   sanitize  build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer with clang, optimised
#                           (-O2) with line tables and assertions on, for CI's second run,
#                           the soak and the fuzzer (scripts/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift $(($# > 0 ? 1 : 0))
case "$flavour" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g1 -DNDEBUG" -DSTAMPEDO_SANITIZE=OFF) ;;
  sanitize) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DSTAMPEDO_SANITIZE=ON -DSTAMPEDO_BENCH=OFF
                                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "build.sh: unknown flavour '$flavour' (release or sanitize)" >&2; exit 2 ;;
esac
# A folder configured with another compiler (the sanitizer build once used GCC) starts afresh.
if [ -f "$dir/CMakeCache.txt" ] && [ "$flavour" = sanitize ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
# A compiler cache, where there is one, serves every checkout of the tree: paths are taken relative
# to the checkout and its folder is left out of the key.
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
# STAMPEDO_JOBS caps the parallel compile jobs (several builds on one machine share its memory).
# Targets after the flavour build only those (e.g. stampedo); none builds everything.
ninja -C "$dir" ${STAMPEDO_JOBS:+-j "$STAMPEDO_JOBS"} "$@"
