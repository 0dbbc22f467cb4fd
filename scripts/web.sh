#!/usr/bin/env bash
# Builds the browser build in build/web: the command line for Node (build/web/sniper-cli.js) and,
# where it is built, the page (build/web/page/). With --serve PORT it then serves the page on
# loopback (--host ADDR serves on another address, e.g. the machine's own on the home network, for
# a phone to open).
#
#   scripts/web.sh [--serve PORT [--host ADDR]]
set -euo pipefail
cd "$(dirname "$0")/.."
port="" host="127.0.0.1"
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) port="${2:?--serve needs a port}"; shift 2 ;;
    --host) host="${2:?--host needs an address}"; shift 2 ;;
    *) echo "usage: scripts/web.sh [--serve PORT [--host ADDR]]" >&2; exit 2 ;;
  esac
done
if [ -n "$port" ] && ! [[ "$port" =~ ^[0-9]+$ && "$port" -ge 1 && "$port" -le 65535 ]]; then
  echo "web: --serve $port: expected a port number from 1 to 65535" >&2
  exit 2
fi

bash scripts/web_setup.sh
prefix="$(bash scripts/web_libs.sh)"
# Debian's emscripten runs its JavaScript tools with the machine's Node, which does not search
# /usr/share/nodejs for their modules by itself.
export NODE_PATH=/usr/share/nodejs
if [ ! -f build/web/build.ninja ] || ! grep -q "^SG_WEB_PREFIX:[A-Z]*=$prefix\$" build/web/CMakeCache.txt 2>/dev/null; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSG_WEB_PREFIX="$prefix" >/dev/null
fi
cmake --build build/web -j "${SG_WEB_JOBS:-3}"

if [ -n "$port" ]; then
  [ -d build/web/page ] || { echo "web: no page was built (build/web/page)" >&2; exit 1; }
  echo "web: serving build/web/page on http://$host:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind "$host" --directory build/web/page
fi
