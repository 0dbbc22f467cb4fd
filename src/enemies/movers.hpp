// Movers that carry targets about (a random drift, a placement between two points, one-way or
// back-and-forth moves between two points, a turn towards a target's direction, floating up and
// down) and the screen marker that points at a target, on screen or not.
//
// The two point-to-point movers are one family, a row each in the table below: `Lerppoint` reads
// the two transforms' positions, `Lerppoint2` takes two fixed world points.
//
// A leg of no length ends at once, also at a time scale of 0; a missing end, target or image is one
// log line and the mover stands still.
#pragma once

#include <type_traits>

#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

/// Drifts at 4 units per second in a horizontal direction drawn on its first frame.
class Random_direction2 : public Component {
 public:
  SG_FIELDS_BEGIN(Random_direction2);
  SG_FIELD(Vec3, direction);  ///< chosen on the first frame
  SG_FIELDS_END();
  static constexpr float SPEED = 4.0f;  ///< units per second
  void on_first_frame();
  void on_frame();
};

/// Once, on its first frame, stands between `pointA` and `pointB` (local positions) at the
/// ping-pong of game time × `speed`.
class moveTo : public Component {
 public:
  SG_FIELDS_BEGIN(moveTo);
  SG_FIELD(float, speed) = 1;
  SG_FIELD(Vec3, pointA);
  SG_FIELD(Vec3, pointB);
  SG_FIELDS_END();
  void on_first_frame();
};

/// What tells the point-to-point movers apart: one row per class.
struct LerpRow {
  const char* name;
  bool transforms;  ///< the ends are transforms read when a leg begins; else fixed world points
};

// clang-format off
inline constexpr LerpRow kLerpMovers[] = {
  {.name = "Lerppoint",  .transforms = true},
  {.name = "Lerppoint2", .transforms = false},
};
// clang-format on

template <ClassName N>
class LerpMover : public Component {
  static constexpr const LerpRow& R = row_named(kLerpMovers, N.view());
  using End = std::conditional_t<R.transforms, Handle<SceneObject>, Vec3>;

 public:
  SG_FIELDS_BEGIN(LerpMover);
  SG_FIELD(End, startPos);
  SG_FIELD(End, endPos);
  SG_FIELD(bool, repeatable) = false;
  SG_FIELD(float, speed) = 1;     ///< units per second one way; legs per `duration` back and forth
  SG_FIELD(float, duration) = 3;  ///< seconds of one leg at speed 1
  SG_STATE(double, startTime) = 0;
  SG_STATE(float, totalDistance) = 0;
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
  /// Moves the object from `a` to `b` over `time` / `speed` seconds, one step a frame, ending on `b`.
  Routine RepeatLerp(Vec3 a, Vec3 b, float time);

 private:
  bool ends(Vec3& a, Vec3& b);
  Routine legs();
};

/// Every `period` seconds of game time takes the direction of `target`'s world position (seen from
/// the world origin) as its goal and eases its rotation towards it.
class Lerp_Time_Target : public Component {
 public:
  SG_FIELDS_BEGIN(Lerp_Time_Target);
  SG_FIELD(Quat, targetRotation);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(float, speed) = 0.1f;  ///< interpolation progress per second
  SG_FIELD(bool, rotating) = false;
  SG_FIELD(float, rotationTime) = 0;
  SG_FIELD(double, nextActionTime) = 0;  ///< game time of the next goal
  SG_FIELD(float, period) = 0.1f;        ///< seconds
  SG_FIELDS_END();
  void on_frame();
};

/// Floats up by `amount` and back down, each leg lasting `speed` seconds, for ever.
class Floating_ : public Component {
 public:
  SG_FIELDS_BEGIN(Floating_);
  SG_FIELD(float, amount) = 1;  ///< rise height, units
  SG_FIELD(float, speed) = 4;   ///< seconds per leg
  SG_FIELDS_END();
  void on_first_frame();
  /// Moves `t` from `a` to `b` over `time` seconds, one step a frame, ending on `b`.
  Routine MoveObject(Transform& t, Vec3 a, Vec3 b, float time);

 private:
  Routine floats();
};

/// Keeps a UI image over a target's screen position, inside the screen; for a target behind the
/// viewer it sticks to the side opposite the target's projected position.
class Waypoint_ : public Component {
 public:
  SG_FIELDS_BEGIN(Waypoint_);
  SG_FIELD(Handle<Image>, img);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(Vec3, offset);  ///< added to the target's position
  SG_FIELDS_END();
  void on_frame();

 private:
  bool shaped_ = false;     // the marker shows the shape (the screen's shape markers)
  SpriteRef plain_sprite_;  // what it showed before
};

}  // namespace sg
