// The frame of a game with the runner's services and no scene: the fixed cost every scene's frame
// stands on. A unit of its own, so the scene benchmarks measure against code the compiler did not
// see beside theirs.
#pragma once

#include <benchmark/benchmark.h>

namespace sg::bench {

/// Steps an empty game (presentation installed, settled) once per iteration; `frames` is the number
/// of iterations the caller asked for, so the record's room is made before the first.
void bare_frames(benchmark::State& state, int frames);

}  // namespace sg::bench
