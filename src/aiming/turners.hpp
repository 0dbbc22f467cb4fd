// Turners of scene objects: a dial that follows the finger around the object's screen position, a
// drag-to-spin object, reset actions, a level look-at that stays level, a delayed look-at that turns
// in small steps and a key-triggered eased turn. None of them calls another. A turner whose target
// is gone says so once and keeps its pose.
//
// Two families share one implementation each over a table of rows (each just above its template):
// the delayed look-ats (`SmoothlookatDelay`, `SmoothlookatDelay2`) and the eased turns
// (`LerpRotation`, `LerpRotation_`).
//
// One class stands for both delayed look-ats that scene data calls `SmoothlookatDelay`: the one that
// sits beside a gyroscope aimer differs only in its construction default of `rotSpeed` (0, where
// the other's is 0.1) and in ending its routine one frame after it sets `readynow` again, which
// nothing can see. So scene data picks the behaviour through `rotSpeed`: an object of that kind
// states its speed (0 stands it still), one that leaves it out turns at 0.1.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/pointer.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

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

/// What tells the delayed look-ats apart: one row per class.
struct DelayedLookRow {
  const char* name;
  float pause;  ///< seconds of game time between a step and the next cycle
};

// clang-format off
inline constexpr DelayedLookRow kDelayedLooks[] = {
  {.name = "SmoothlookatDelay",  .pause = 1.5f},
  {.name = "SmoothlookatDelay2", .pause = 1.0f},
};
// clang-format on

/// A level look-at that turns in small steps: a cycle waits 1 s, then one routine per frame of
/// that first second takes one slerp step of `rotSpeed` × frame time, then the cycle pauses.
template <ClassName N>
class DelayedLook : public Component {
  static constexpr const DelayedLookRow& R = row_named(kDelayedLooks, N.view());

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
};

/// What tells the eased turns apart: one row per class.
struct EasedTurnRow {
  const char* name;
  bool level;  ///< aims at (target x, own y, target z): a level turn
};

// clang-format off
inline constexpr EasedTurnRow kEasedTurns[] = {
  {.name = "LerpRotation",  .level = false},
  {.name = "LerpRotation_", .level = true},
};
// clang-format on

/// On the space key, turns toward the target with a growing nlerp factor over 1 / `speed` s.
template <ClassName N>
class EasedTurn : public Component {
  static constexpr const EasedTurnRow& R = row_named(kEasedTurns, N.view());

 public:
  SG_FIELDS_BEGIN(EasedTurn);
  SG_STATE(Quat, targetRotation);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(float, speed) = 0.1f;  ///< turns per second of game time
  SG_STATE(bool, rotating) = false;
  SG_STATE(float, rotationTime) = 0;  ///< 0 to just over 1
  SG_FIELDS_END();
  void on_frame();
};

}  // namespace sg
