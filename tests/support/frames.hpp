// The frame lengths tests step a game with.
#pragma once

namespace sg::testkit {

/// The headless frame length, seconds.
inline constexpr float kFrame = 1 / 60.0f;

/// A frame of 1/64 s: exact in binary, so a sum of frames is exact and a time compared with a
/// whole number of frames lands on it.
inline constexpr float kExactFrame = 1 / 64.0f;

/// A frame of 1/50 s: one physics step at the default step length, so each frame runs exactly one.
inline constexpr float kPhysicsStepFrame = 1 / 50.0f;

/// A frame of a round 0.02 s: clip lengths and times come out as whole numbers of frames.
inline constexpr float kRoundFrame = 0.02f;

}  // namespace sg::testkit
