// Small movers and turners of scene objects: a dial that follows the finger around the object's
// screen position, a drag-to-spin object, reset actions, a level look-at that stays level, a
// delayed look-at that turns in small steps, a key-triggered eased turn and two ping-pong movers.
// None of them calls another.
//
// Three families share one implementation each over rows of constants (tables below the classes):
// the delayed look-ats (`SmoothlookatDelay`, `SmoothlookatDelay2`), the eased turns (`LerpRotation`,
// `LerpRotation_`) and the ping-pong movers (`Lerprr`, `LerprrLocal`).
//
// One class stands for both delayed look-ats that scene data calls `SmoothlookatDelay`: the one that
// sits beside a gyroscope aimer differs only in its construction default of `rotSpeed` (0, where
// the other's is 0.1) and in ending its routine one frame after it sets `readynow` again, which
// nothing can see. So scene data picks the behaviour through `rotSpeed`: an object of that kind
// states its speed (0 stands it still), one that leaves it out turns at 0.1.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/presentation/pointer.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

/// Normalized interpolation between two rotations, the shorter way round; `t` is clamped to [0, 1].
Quat nlerp_clamped(Quat a, Quat b, float t);
/// The rotation looking from `from` toward `to` into `out`; false when the two points coincide (or a point
/// is not finite), and the caller keeps its rotation.
bool look_from_to(Vec3 from, Vec3 to, Quat& out);
/// Rises from 0 to `length` as t goes from 0 to `length`, falls back to 0 at 2 × `length`, repeats.
float ping_pong(double t, float length);

/// Turns its object toward a target on request.
class rotate : public Component {
 public:
  SG_FIELDS_BEGIN(rotate);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(float, speed) = 5;  ///< interpolation factor of one reset, clamped to 1
  SG_FIELDS_END();
  static void describe(ClassBuilder<rotate>& c);
  /// Turns the object toward `target` by the factor `speed` (at once with the default).
  void resetme();
};

/// A dial: turns about the world z axis with the finger around its own screen position.
class rotate_ : public Component, public PointerHandler {
 public:
  SG_FIELDS_BEGIN(rotate_);
  SG_STATE(float, baseAngle) = 0;  ///< pointer angle minus the right axis's angle at the press, degrees
  SG_FIELDS_END();
  void on_pointer_down(const PointerEvent& e) override;
  void on_pointer_drag(const PointerEvent& e) override;

 private:
  /// Degrees of the vector from the object's screen position to `p`; false without a main camera.
  bool pointer_angle(Vec2 p, float& degrees) const;
};

/// Spins about the world vertical and x axes through itself while dragged.
class rotate_xyz : public Component, public PointerHandler {
 public:
  SG_FIELDS_BEGIN(rotate_xyz);
  SG_STATE(float, rotSpeed) = 20;  ///< degrees per unit of the pointer movement axes
  SG_FIELDS_END();
  void on_pointer_drag(const PointerEvent& e) override;
};

/// Resets its object's world rotation on request.
class rotateme_ : public Component {
 public:
  SG_FIELDS_BEGIN(rotateme_);
  SG_FIELDS_END();
  static void describe(ClassBuilder<rotateme_>& c);
  void resetme() { transform().set_rotation(Quat::identity()); }
};

/// Faces the scene object named "Transform" every frame while staying level.
class Transform_rotation3 : public Component {
 public:
  SG_FIELDS_BEGIN(Transform_rotation3);
  SG_STATE(Handle<SceneObject>, target);  ///< found by name on the first frame
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();
};

/// What tells the delayed look-ats apart.
struct DelayedLookRow {
  float pause;  ///< seconds of game time between a step and the next cycle
};

/// A level look-at that turns in small steps: a cycle waits 1 s, then one routine per frame of
/// that first second takes one slerp step of `rotSpeed` × frame time, then the cycle pauses.
template <const DelayedLookRow& R>
class DelayedLook : public Component {
 public:
  SG_FIELDS_BEGIN(DelayedLook);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(float, rotSpeed) = 0.1f;  ///< slerp factor per second of frame time
  SG_FIELD(bool, readynow) = true;   ///< a new turn cycle may start
  SG_FIELDS_END();
  /// One routine per frame of passing game time: frames while time stands still start none, or a
  /// pause would pile up routines (one a frame, without bound) that all step at once when time runs.
  void on_frame() {
    if (readynow && game().time().delta_time > 0) start_routine(turn());
  }

 private:
  Routine turn();
  bool told_ = false;  // the missing target is logged once
};

/// What tells the eased turns apart.
struct EasedTurnRow {
  bool level;  ///< aims at (target x, own y, target z): a level turn
};

/// On the space key, turns toward the target with a growing nlerp factor over 1 / `speed` s.
template <const EasedTurnRow& R>
class EasedTurn : public Component {
 public:
  SG_FIELDS_BEGIN(EasedTurn);
  SG_STATE(Quat, targetRotation);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(float, speed) = 0.1f;  ///< turns per second of game time
  SG_STATE(bool, rotating) = false;
  SG_STATE(float, rotationTime) = 0;  ///< 0 to just over 1
  SG_FIELDS_END();
  void on_frame();

 private:
  bool told_ = false;
};

/// What tells the ping-pong movers apart.
struct PingPongRow {
  bool physics;  ///< moves the world position every physics step; else the local one every frame
};

/// Moves back and forth between two points, 1 / `speed` seconds each way.
template <const PingPongRow& R>
class PingPongMover : public Component {
 public:
  SG_FIELDS_BEGIN(PingPongMover);
  SG_FIELD(float, speed) = 1;
  SG_FIELD(Vec3, pointA);
  SG_FIELD(Vec3, pointB);
  SG_FIELDS_END();
  void on_physics_step() requires(R.physics);
  void on_frame() requires(!R.physics);
};

inline constexpr DelayedLookRow SmoothlookatDelay_row{.pause = 1.5f};
inline constexpr DelayedLookRow SmoothlookatDelay2_row{.pause = 1.0f};
using SmoothlookatDelay = DelayedLook<SmoothlookatDelay_row>;
using SmoothlookatDelay2 = DelayedLook<SmoothlookatDelay2_row>;

inline constexpr EasedTurnRow LerpRotation_row{.level = false};
inline constexpr EasedTurnRow LerpRotation__row{.level = true};
using LerpRotation = EasedTurn<LerpRotation_row>;
using LerpRotation_ = EasedTurn<LerpRotation__row>;

inline constexpr PingPongRow Lerprr_row{.physics = true};
inline constexpr PingPongRow LerprrLocal_row{.physics = false};
using Lerprr = PingPongMover<Lerprr_row>;
using LerprrLocal = PingPongMover<LerprrLocal_row>;

}  // namespace sg
