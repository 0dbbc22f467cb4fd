#!/usr/bin/env bash
# Builds the Release game and plays it: a window when there is a display, a headless round otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSG_TESTS=OFF -DSG_BENCH=OFF
fi
cmake --build "$build" --target sniper
exec "$build/sniper" play --game "$root/game" "$@"
