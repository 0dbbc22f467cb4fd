#!/usr/bin/env bash
# Builds the project with clang 14 (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# fuzzes the scene, template and input timeline readers briefly, from seeds out of game/.
#   FUZZ_SECONDS  seconds per reader (default 15)
# A crash, a sanitizer report or a reader whose verdict and errors disagree fails the run; the input
# that did it is left in build/fuzz/ (crash-*, leak-*, timeout-*) to replay: build/fuzz/fuzz/fuzz_NAME FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
seconds="${FUZZ_SECONDS:-15}"
build="$root/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSG_SANITIZE=ON -DSG_FUZZ=ON -DSG_BENCH=OFF
fi
# The engine, the game and the tests: this is also the check that clang builds them. The benchmarks
# are built by scripts/bench.sh with GCC; clang 14 at -O2 -g stops on routine_bench.cpp ("Cannot
# represent a difference across sections", an assembler fault of clang 14 with coroutines).
cmake --build "$build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
seeds() {
  case "$1" in
    scene) echo "$root/game/scenes" ;;
    template) echo "$root/game/templates" ;;
    timeline) echo "$root/game/input" ;;
  esac
}
cd "$build"
for reader in scene template timeline; do
  corpus="$build/corpus/$reader"  # grows from run to run on one machine
  mkdir -p "$corpus"
  echo "fuzz: $reader reader for ${seconds}s"
  rc=0
  "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 "$corpus" "$(seeds "$reader")" > "$build/$reader.log" 2>&1 || rc=$?
  grep -E "^stat::number_of_executed_units" "$build/$reader.log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$build/$reader.log"
    echo "fuzz: the $reader reader failed (the input is in $build)"
    exit 1
  fi
done
echo "fuzz: no faults found"
