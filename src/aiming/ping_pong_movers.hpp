// Ping-pong movers: objects that move back and forth between two points, 1 / `speed` seconds each
// way. One family over a table of rows: they differ in when they move, on which clock, and which
// of their positions they set.
#pragma once

#include "platform/base/math.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

/// What tells the ping-pong movers apart: one row per class.
struct PingPongRow {
  const char* name;
  bool physics_step;  ///< moves every physics step, on physics time; else every frame, on game time
  bool world;         ///< sets the world position; else the local one
};

// clang-format off
inline constexpr PingPongRow kPingPongMovers[] = {
  {.name = "Lerprr",      .physics_step = true,  .world = true},
  {.name = "LerprrLocal", .physics_step = false, .world = false},
};
// clang-format on

/// Moves back and forth between `pointA` and `pointB`, 1 / `speed` seconds each way.
template <ClassName N>
class PingPongMover : public Component {
  static constexpr const PingPongRow& R = row_named(kPingPongMovers, N.view());

 public:
  SG_FIELDS_BEGIN(PingPongMover);
  SG_FIELD(float, speed) = 1;
  SG_FIELD(Vec3, pointA);
  SG_FIELD(Vec3, pointB);
  SG_FIELDS_END();
  void on_physics_step() requires(R.physics_step) { move(game().time().physics_time); }
  void on_frame() requires(!R.physics_step) { move(game().time().time); }

 private:
  /// Puts the object where the trip stands at `t` seconds of its clock.
  void move(double t);
};

}  // namespace sg
