#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and play.
# `scripts/setup.sh web` also installs what the browser build and its test need (scripts/web.sh
# asks for it on first use, so that desktop play never waits for a browser and a web toolchain).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libegl-mesa0 mesa-utils
  libbullet-dev librecast-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libstb-dev
  fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils
)
if [ "${1:-}" = web ]; then
  # emscripten's compiler (clang 14, binaryen, node), the tools that unpack Debian source packages
  # for the third-party libraries, and the browser the browser test drives.
  packages=(emscripten dpkg-dev xz-utils tcl chromium)
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
