#!/usr/bin/env bash
# Builds the third-party libraries of the browser build (Bullet, Recast/Detour, SQLite) with
# emscripten from Debian's source packages, once per package version, into a cache outside the
# checkout: $STAMPEDO_WEB_CACHE, by default ~/.cache/stampedo-web. Prints the folder that holds
# include/ and lib/ for this set of versions.
#
# The sources come through an apt sources list and state of this script's own (deb-src lines made
# from the machine's own deb lines); the machine's apt configuration is only read, never changed.
set -euo pipefail
cache=${STAMPEDO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stampedo-web}
jobs=${STAMPEDO_JOBS:-$(nproc)}
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/src"

# deb-src lines for every deb source the machine uses: one-line lists and deb822 .sources files.
sources_list() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() { if (types ~ /(^| )deb( |$)/ && uris != "") {
           n = split(uris, u, " "); m = split(suites, s, " ");
           for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
             printf "deb-src %s %s %s %s\n", (key != "" ? "[signed-by=" key "]" : ""), u[i], s[j], comps } 
           types = uris = suites = comps = key = "" }
         /^[[:space:]]*$/ { flush(); next }
         /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
         /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
         /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
         /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
         /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); key = $0 }
         END { flush() }' "$f"
  done
}

apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")

# Refreshes our package lists at most once a day.
lists_stamp=$apt_dir/lists/.updated
if [ ! -f "$lists_stamp" ] || [ -n "$(find "$lists_stamp" -mmin +1440)" ]; then
  sources_list > "$apt_dir/sources.list"
  apt-get "${apt_opts[@]}" -q update >&2
  touch "$lists_stamp"
fi

# The source version apt would fetch for a package, e.g. 3.24+dfsg-2.
version_of() { apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/ { print $2; exit }'; }

# Unpacks one source package into src/NAME-VERSION (once) and prints that folder.
unpack() {
  local name=$1 version
  version=$(version_of "$name")
  [ -n "$version" ] || { echo "web_deps.sh: no source package '$name' in the machine's archives" >&2; exit 1; }
  local dir=$cache/src/$name-$version
  if [ ! -f "$dir/.unpacked" ]; then
    local work
    work=$(mktemp -d "$cache/src/.fetch-XXXXXX")
    (cd "$work" && apt-get "${apt_opts[@]}" -q source --download-only "$name=$version" >&2 &&
       dpkg-source --no-check -x ./*.dsc unpacked >&2)
    rm -rf "$dir"
    mv "$work/unpacked" "$dir"
    rm -rf "$work"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

bullet=$(unpack bullet)
recast=$(unpack recastnavigation)
sqlite=$(unpack sqlite3)
# Debian's SQLite source is the full tree; its one-file form (sqlite3.c) is made with the host's
# compiler and tclsh, once.
if [ ! -f "$sqlite/amalgamation/sqlite3.c" ]; then
  rm -rf "$sqlite/amalgamation" && mkdir -p "$sqlite/amalgamation"
  (cd "$sqlite/amalgamation" && CC=cc ../configure --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c >/dev/null) >&2
fi
sqlite_flags="-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION"
key=$(basename "$bullet")_$(basename "$recast")_$(basename "$sqlite")_emcc$(emcc -dumpversion)_$(echo "$sqlite_flags" | md5sum | cut -c1-8)
out=$cache/libs/$key
if [ -f "$out/.built" ]; then echo "$out"; exit 0; fi

echo "web_deps.sh: building $key" >&2
rm -rf "$out/include" "$out/lib"
mkdir -p "$out/include" "$out/lib"
# One ninja file compiles the three libraries in parallel (warnings are theirs, not ours: -w).
{
  echo "rule cc"
  echo "  command = em++ -O2 -DNDEBUG -w -ffp-contract=off \$flags -c \$in -o \$out"
  echo "rule c"
  echo "  command = emcc -O2 -DNDEBUG -w \$flags -c \$in -o \$out"
  echo "rule ar"
  echo "  command = rm -f \$out && emar rcs \$out \$in"
  # lib NAME RULE FLAGS SOURCE...
  lib() {
    local name=$1 rule=$2 flags=$3; shift 3
    local objs=() s o
    for s in "$@"; do
      o=obj/$name/$(echo "${s#"$cache"/src/}" | tr / _).o
      echo "build $o: $rule $s"
      echo "  flags = $flags"
      objs+=("$o")
    done
    echo "build lib/lib$name.a: ar ${objs[*]}"
  }
  bsrc=$bullet/src
  lib bullet cc "-I$bsrc" $(find "$bsrc/LinearMath" "$bsrc/BulletCollision" "$bsrc/BulletDynamics" -name '*.cpp' | sort)
  lib recast cc "-I$recast/Recast/Include" $(find "$recast/Recast/Source" -name '*.cpp' | sort)
  lib detour cc "-I$recast/Detour/Include" $(find "$recast/Detour/Source" -name '*.cpp' | sort)
  # A page has no threads and loads no extensions. Its connections (the store's, the reminders')
  # share one process, where SQLite's own lock table keeps them apart.
  lib sqlite3 c "$sqlite_flags" \
    "$sqlite/amalgamation/sqlite3.c"
} > "$out/build.ninja"
ninja -C "$out" -j "$jobs" >&2
# Headers as the desktop build finds them: <btBulletDynamicsCommon.h>, <Recast.h>, <sqlite3.h>.
(cd "$bsrc" && find LinearMath BulletCollision BulletDynamics -name "*.h" -exec cp --parents {} "$out/include/" \;)
cp "$bsrc"/btBulletCollisionCommon.h "$bsrc"/btBulletDynamicsCommon.h "$out/include/"
cp "$recast"/Recast/Include/*.h "$recast"/Detour/Include/*.h "$out/include/"
cp "$sqlite/amalgamation/sqlite3.h" "$out/include/"
rm -rf "$out/obj"
touch "$out/.built"
echo "$out"
