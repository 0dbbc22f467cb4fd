#!/usr/bin/env bash
# Builds the libraries the game links for WebAssembly from Debian's source packages of the versions
# the desktop build uses, into a cache outside the checkout keyed by those versions and by the
# toolchain's, so a fresh clone reuses them. Prints the cache folder (the install prefix) last.
#
#   scripts/web_libs.sh            build what is missing, print the prefix
#   scripts/web_libs.sh --prefix   only print where the prefix is (built or not)
#
# Needs what scripts/web_setup.sh installs. Builds with at most SG_WEB_JOBS (3) jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
jobs="${SG_WEB_JOBS:-3}"

# The versions of the source packages are those of the desktop's -dev packages.
src_version() { dpkg-query -W -f='${source:Version}' "$1"; }
declare -A SRC=(
  [bullet]="$(src_version libbullet-dev)"
  [libsdl2]="$(src_version libsdl2-dev)"
  [sqlite3]="$(src_version libsqlite3-dev)"
  [fmtlib]="$(src_version libfmt-dev)"
  [simdjson]="$(src_version libsimdjson-dev)"
)
toolchain="$(dpkg-query -W -f='${Version}' emscripten) $(clang-14 --version | head -1)"
recipe="$(sha256sum "$0" | cut -c1-12)"
key="$(printf '%s\n' "${SRC[@]}" "$toolchain" "$recipe" | sha256sum | cut -c1-16)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/sniper-web"
prefix="$cache/libs-$key"

if [ "${1:-}" = "--prefix" ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

export NODE_PATH=/usr/share/nodejs
work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
trap 'rm -rf "$work"' EXIT
cd "$work"

fetch() {  # fetch PACKAGE: unpacks Debian's source of the wanted version into ./PACKAGE
  local pkg="$1" ver="${SRC[$1]}"
  mkdir -p "dl-$pkg"
  # (apt warns that it downloads as root, outside its sandbox: that is expected here)
  (cd "dl-$pkg" && apt-get source --download-only -qq "$pkg=$ver" >/dev/null) 2>&1 |
    { grep -v '^W: Download is performed unsandboxed' || true; } >&2
  local orig
  orig="$(ls "dl-$pkg"/"${pkg}"_*.orig.tar.* | grep -v -- '-www' | head -1)"
  mkdir -p "$pkg"
  tar xf "$orig" -C "$pkg" --strip-components=1
  rm -rf "dl-$pkg"
}

emcm() {  # emcm SOURCE BUILD [cmake options...]: configures, builds and installs a CMake project
  local src="$1" bld="$2"
  shift 2
  emcmake cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$bld.log" 2>&1 ||
    { tail -30 "$bld.log"; exit 1; }
  cmake --build "$bld" -j "$jobs" >>"$bld.log" 2>&1 || { tail -30 "$bld.log"; exit 1; }
  cmake --install "$bld" >>"$bld.log" 2>&1 || { tail -30 "$bld.log"; exit 1; }
  rm -rf "$bld"
}

echo "web-libs: building into $prefix" >&2

fetch bullet
emcm bullet bullet-build -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
  -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
rm -rf bullet

fetch fmtlib
emcm fmtlib fmt-build -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON
rm -rf fmtlib

fetch simdjson
emcm simdjson simdjson-build -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=OFF
rm -rf simdjson

# SQLite's source tree makes its one-file build with native tools (lemon, tclsh); that file is then
# compiled for WebAssembly. No threads in the page: the store is used from the frame's thread only.
fetch sqlite3
(cd sqlite3 && ./configure --quiet >/dev/null && make -s sqlite3.c sqlite3.h >/dev/null 2>&1) ||
  { echo "web-libs: sqlite3 amalgamation failed" >&2; exit 1; }
emcc -O2 -c sqlite3/sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
  -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA
emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
cp sqlite3/sqlite3.h sqlite3/sqlite3ext.h "$prefix/include/"
rm -rf sqlite3 sqlite3.o

# SDL2 with its emscripten backend (video on a canvas through WebGL, audio through the browser's).
fetch libsdl2
emcm libsdl2 sdl-build -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF
rm -rf libsdl2

date -u +%FT%TZ >"$prefix/.complete"
# Older builds (other versions or toolchains) are not kept.
for old in "$cache"/libs-*; do [ "$old" = "$prefix" ] || rm -rf "$old"; done
echo "$prefix"
