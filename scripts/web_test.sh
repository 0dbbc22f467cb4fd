#!/usr/bin/env bash
# Builds the browser build (scripts/web.sh) and checks it: the command line compiled for Node plays
# the scripted chain and the range's rounds as the native program does (scripts/web_compare.py),
# then the page is driven in headless chromium as a phone (scripts/web_browser.sh).
# The native program is the first of build/bench/sniper and build/asan/sniper there is (SG_NATIVE
# names another); without one, build/asan is built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/web.sh
native="${SG_NATIVE:-}"
if [ -z "$native" ]; then
  for n in build/bench/sniper build/asan/sniper; do
    [ -x "$n" ] && { native="$n"; break; }
  done
fi
if [ -z "$native" ]; then
  [ -f build/asan/build.ninja ] || cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSG_SANITIZE=ON
  cmake --build build/asan --target sniper
  native=build/asan/sniper
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export SDL_AUDIODRIVER=dummy
python3 scripts/web_compare.py "$native" build/web/sniper-cli.js
bash scripts/web_browser.sh
