// A shop screen of 50 buttons, with or without the lock buttons that check their flags every frame,
// and the locks' work done bare. In a unit of their own, so the shop benchmark measures its subject
// against code the compiler did not see beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

namespace sg {
class Game;
}

namespace sg::bench {

/// Buttons on one screen, as many as the shop goal names.
inline constexpr int kLockButtons = 50;

/// A game showing `kLockButtons` buttons (presentation installed, half the flags set), each under a
/// lock button of the four classes in turn when `locked`; settled.
std::unique_ptr<Game> lock_button_screen(bool locked);

/// What the locks do in a frame, bare: for each button, read its flag from the store by its key
/// and set the button's usable flag.
void bare_flag_reads(benchmark::State& state);

}  // namespace sg::bench
