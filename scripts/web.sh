#!/usr/bin/env bash
# Builds the browser version into build-web/: our page (web/shell.html as index.html), the game
# compiled to WebAssembly (stampedo.wasm and its loader stampedo.js), the content and the font
# packed in stampedo.data, the web app manifest, its icons and the service worker.
#
# The same sources as the desktop build, with engine/platform/web/ in place of
# engine/platform/desktop/; Bullet, Recast/Detour and SQLite from Debian's source packages
# (scripts/web_deps.sh, cached by version). Warnings are errors. On first use it installs the web
# toolchain and the browser (scripts/setup.sh web). STAMPEDO_JOBS caps the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
jobs=${STAMPEDO_JOBS:-$(nproc)}
if ! command -v emcc >/dev/null || ! command -v chromium >/dev/null || ! command -v tclsh >/dev/null; then
  scripts/setup.sh web
fi
export NODE_PATH=/usr/share/nodejs  # emcc's own JavaScript modules (acorn) are Debian's
deps=$(scripts/web_deps.sh)
mkdir -p "$out/obj" "$out/include/GL"
# The libraries through a link of a fixed name, so that a new version of one relinks the game
# without recompiling it.
ln -sfn "$deps" "$out/deps"

# Headers from Debian's packages that are plain headers: JSON, GLM, stb and GL's declarations.
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"
ln -sfn /usr/include/glm "$out/include/glm"
ln -sf /usr/include/GL/glcorearb.h "$out/include/GL/glcorearb.h"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# clang 14 warns that its experimental coroutines will go in LLVM 15: a note on the toolchain
# (engine/runtime/coroutine.h picks the standard header wherever there is one), not on our code.
cxxflags="-Wno-deprecated-experimental-coroutine -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Werror -ffp-contract=off -fwasm-exceptions -I$root \
-isystem $out/include -isystem /usr/include/stb -isystem $out/deps/include"
# Link: WebGL 2 only, a heap that grows, the save's file system (IndexedDB), what the page calls.
ldflags="-O3 -fwasm-exceptions -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 \
-sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576 -sENVIRONMENT=web -lidbfs.js \
-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_stampedo_report,_stampedo_audio_pull,_stampedo_locate \
-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8,FS \
--preload-file $root/content@/content --preload-file $font@$font --exclude-file '*.md'"

# The build's version (app/build_version.cmake, as the desktop build writes it); the file is only
# rewritten when the version changes.
cmake "-DROOT=$root" "-DOUT=$out/obj/build_version.cpp" "-DCOMPILER=$(em++ --version | head -1)" \
  "-DFLAGS=$cxxflags" -P app/build_version.cmake

sources=$( (find engine game -name '*.cpp' -not -path 'engine/platform/desktop/*'; ls app/*.cpp) | sort)
{
  echo "cxxflags = $cxxflags"
  # The headers every file reads, parsed once (as the desktop build does), with the standard
  # library's missing pieces for this toolchain first.
  echo "rule pch"
  echo "  command = em++ \$cxxflags -x c++-header -MD -MF \$out.d \$in -o \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = em++ precompiled \$in"
  echo "build obj/precompiled.pch: pch $root/engine/platform/web/precompiled.h"
  echo "rule cxx"
  echo "  command = em++ \$cxxflags -include-pch obj/precompiled.pch \$extra -MD -MF \$out.d -c \$in -o \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = em++ \$in"
  echo "rule link"
  echo "  command = em++ \$in deps/lib/libbullet.a deps/lib/librecast.a deps/lib/libdetour.a deps/lib/libsqlite3.a $ldflags -o \$out"
  echo "  description = link \$out"
  objs=()
  # As the desktop build does (CMakeLists.txt), the files of a folder build as one, ten at most at
  # a time (a unity build), shared out evenly in their order; STAMPEDO_UNITY=OFF builds file by
  # file. Only one file knows the source tree (in the page it is the packed root): it builds alone.
  echo "build obj/engine/runtime/content.o: cxx $root/engine/runtime/content.cpp | obj/precompiled.pch"
  echo "  extra = -DSTAMPEDO_SOURCE_DIR=\\\"\\\""
  objs+=(obj/engine/runtime/content.o)
  mkdir -p "$out/unity"
  for folder in $(for s in $sources; do dirname "$s"; done | uniq); do
    files=()
    for s in $sources; do
      [ "$(dirname "$s")" = "$folder" ] && [ "$s" != engine/runtime/content.cpp ] && files+=("$s")
    done
    [ ${#files[@]} -gt 0 ] || continue
    if [ "${STAMPEDO_UNITY:-ON}" = OFF ]; then
      for s in "${files[@]}"; do
        echo "build obj/${s%.cpp}.o: cxx $root/$s | obj/precompiled.pch"
        objs+=("obj/${s%.cpp}.o")
      done
      continue
    fi
    count=${#files[@]} batches=$(( (${#files[@]} + 9) / 10 ))
    for ((b = 0; b < batches; b++)); do
      name=unity/${folder//\//_}_$b.cpp
      for ((i = 0; i < count; i++)); do
        [ $((i * batches / count)) = $b ] && printf '#include "%s"\n' "$root/${files[$i]}"
      done > "$out/$name.new"
      cmp -s "$out/$name.new" "$out/$name" || mv "$out/$name.new" "$out/$name"
      rm -f "$out/$name.new"
      echo "build obj/$name.o: cxx $name | obj/precompiled.pch"
      objs+=("obj/$name.o")
    done
  done
  echo "build obj/build_version.o: cxx obj/build_version.cpp | obj/precompiled.pch"
  objs+=(obj/build_version.o)
  content_files=$(find content -type f | sort | sed "s|^|$root/|" | tr '\n' ' ')
  echo "build stampedo.js | stampedo.wasm stampedo.data: link ${objs[*]} | $content_files $font $deps/.built"
} > "$out/build.ninja.new"
cmp -s "$out/build.ninja.new" "$out/build.ninja" || mv "$out/build.ninja.new" "$out/build.ninja"
rm -f "$out/build.ninja.new"
ninja -C "$out" -j "$jobs" stampedo.js

# The page, the manifest, the icons and the service worker, whose cache is named after this build.
python3 scripts/web_page.py "$out"
echo "web.sh: build-web/ is ready (scripts/play.sh --web serves it)"
