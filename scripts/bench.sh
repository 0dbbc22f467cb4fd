#!/usr/bin/env bash
# Builds Release with the tests and the benchmarks (the README's benchmark build), runs the tests of
# that build, then every benchmark program once, briefly: a check that they build, run and find
# their scenes, not a measurement. For figures run a program by hand with repetitions, e.g.
#   build/bench/bench/dispatch_bench --benchmark_repetitions=9 \
#     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
# Extra arguments go to every benchmark program (e.g. --benchmark_filter=Frame).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/bench"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSG_TESTS=ON -DSG_BENCH=ON
fi
cmake --build "$build"
export SDL_AUDIODRIVER=dummy
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

# The desktop frame opens a window: give it a virtual display when there is none.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
failed=0
for program in "$build"/bench/*_bench; do
  echo "== $(basename "$program")"
  # A benchmark that reports an error (SkipWithError) still exits 0: look for the error line too.
  if ! "${display[@]}" "$program" --benchmark_min_time=0.01 "$@" 2>&1 | tee "$build/last_bench.txt"; then
    failed=1
  fi
  if grep -q "ERROR OCCURRED" "$build/last_bench.txt"; then failed=1; fi
done
if [ "$failed" -ne 0 ]; then
  echo "bench: a benchmark failed or reported an error (see above)" >&2
  exit 1
fi
echo "bench: every benchmark ran"
