#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh [release|sanitize] 
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAMPEDO_SANITIZE=OFF) ;;
  sanitize) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DSTAMPEDO_SANITIZE=ON -DSTAMPEDO_BENCH=OFF) ;;
  *) echo "build.sh: unknown flavour '$flavour' (release or sanitize)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
# STAMPEDO_JOBS caps the parallel compile jobs (several builds on one machine share its memory).
ninja -C "$dir" ${STAMPEDO_JOBS:+-j "$STAMPEDO_JOBS"}
