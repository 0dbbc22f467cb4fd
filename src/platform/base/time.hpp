// Game time, real time and the frame's delta.
#pragma once

#include <cstdint>

namespace sg {

/// The clocks of a running game. Game time and the frame delta are scaled by `time_scale`; real time
/// is not. Physics steps accumulate scaled time in steps of `physics_step` seconds.
struct Time {
  double time = 0;                ///< scaled game time at this frame, seconds
  float delta_time = 0;           ///< scaled length of this frame, seconds
  double real_time = 0;           ///< unscaled time since the game started, seconds
  float unscaled_delta_time = 0;  ///< unscaled length of this frame, seconds
  float time_scale = 1;           ///< writable: 0 stands everything in game time still
  float physics_step = 0.02f;     ///< writable: length of one physics step, seconds of game time
  double physics_time = 0;        ///< game time simulated by physics so far, seconds
  uint64_t frame_count = 0;       ///< frames completed so far
  bool in_physics_step = false;   ///< true while physics-step hooks run (delta_time reads the step)

  /// The delta a component should use now: the physics step inside physics-step hooks.
  float delta() const { return in_physics_step ? physics_step * (time_scale > 0 ? 1.0f : 0.0f) : delta_time; }
};

/// Upper bound of scaled time simulated in one frame, seconds (keeps a slow frame from snowballing).
inline constexpr float kMaxPhysicsPerFrame = 0.3333f;

}  // namespace sg
