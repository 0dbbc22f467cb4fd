/*
 * Steers the action camera through a bullet's flight, with one template body specialised by a
 * constant FollowRow per class. Shoot resets the camera at launch, the two detection handlers slow
 * time and move the camera near the bullet, and TargetHited picks an ending from the row's kind
 * and, for Long rows, from the detected flag left by FirstDetected. Without a camera a handler
 * returns early, and then the detection and hit handlers skip the ActionPreset call that otherwise
 * ends them.
 */
#include "actioncam/follow_presets.hpp"

#include "platform/kits/bullettime/action_bullet.hpp"

namespace sg {

namespace {
/// Action seconds a follow preset takes when the bullet is seen at launch.
constexpr float kFollowAction = 10;
/// How far back along the path an unseen hit is watched from, units (times ZoomMulti).
constexpr float kUnseenBack = 5;
/// How far behind the bullet a bolt preset starts, in ZoomMulti.
constexpr float kBoltBack = 2;
/// The bolt presets' FOV target at launch, degrees.
constexpr float kBoltFov = 20;
/// The short form's action at the hit, seconds.
constexpr float kShortHitAction = 1;
}  // namespace

template <const FollowRow& R>
Vec3 FollowPreset<R>::side_of(const ActionBullet& bullet) const {
  // With ZoomMulti 2, an unrotated bullet at (0, 0, 10) gives (2, 0, 8): two units to its right
  // and two behind.
  const Transform& b = bullet.transform();
  return b.position() + b.right() * ZoomMulti - b.forward() * ZoomMulti;
}

template <const FollowRow& R>
void FollowPreset<R>::Shoot(SceneObject& bullet) {
  note("Shoot");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.kind == FollowKind::Bolt) {
    c->followObject = c->lookAtObject = Handle<SceneObject>();
    c->inAction = false;
    c->follow = false;
    c->SetFovTarget(kBoltFov);
  } else {
    // TargetHited reads this flag, so a value left from the previous bullet would give an unseen
    // hit the ending meant for a seen one.
    detected = false;
    c->SetFovTarget(R.F0);
    // FirstDetected does its camera work only while inAction is false, so a new shot has to clear
    // it.
    c->inAction = false;
    c->lookAtObject = Handle<SceneObject>(&bullet);
    c->PlaceCamera(bullet.transform().position(), false);
  }
}

template <const FollowRow& R>
void FollowPreset<R>::FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("FirstDetected");
  ActionCamera* c = camera();
  if (!c) return;
  // During a running action the camera is left alone and detected stays as it was; the event still
  // reaches ActionPreset below.
  if (!c->inAction) {
    if constexpr (R.kind == FollowKind::Bolt) {
      const Transform& b = bullet.transform();
      c->follow = true;
      c->PlaceCamera(b.position() + b.right() * ZoomMulti - b.forward() * (kBoltBack * ZoomMulti), false);
      c->SlowMotion(R.first.s, R.first.d);
    } else {
      c->lookAtObject = Handle<SceneObject>(&bullet.object());
      c->follow = true;
      c->StartAction(kFollowAction);
      c->SlowMotionNow(R.first.s, R.first.d);
      c->distanceMultiplier = R.L1;
      // c->detected is the camera's own flag, separate from this preset's detected, which is set
      // two lines below.
      c->PlaceCamera(side_of(bullet), c->detected);
      c->cameraOffset = R.O1;
      detected = true;
    }
  }
  ActionPreset::FirstDetected(bullet, target, point);
}

template <const FollowRow& R>
void FollowPreset<R>::TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetDetected");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.kind != FollowKind::Bolt) {
    if (!c->hitTarget) {
      c->follow = true;
      c->StartAction(R.A2);
      c->SlowMotion(R.detect.s, R.detect.d);
      // Replaces the framing set by FirstDetected. For AP_BulletFollowPreset_15 the multiplier
      // goes from 0 to 1 and the offset from (0, 0, -1) to (0, 0, 1).
      c->distanceMultiplier = R.L2;
      c->PlaceCamera(side_of(bullet), c->detected);
      c->cameraOffset = R.O2;
    }
  }
  ActionPreset::TargetDetected(bullet, target, point);
}

template <const FollowRow& R>
void FollowPreset<R>::TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetHited");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.kind == FollowKind::Bolt) {
    c->EndAction();
    c->SetFovTarget(c->startFov);
  } else if constexpr (R.kind == FollowKind::Short) {
    // The camera jumps behind the point only if its own detected flag is off; otherwise it keeps
    // its current place for the freeze.
    if (!c->detected) c->PlaceCameraBehindPoint(point, false);
    c->StartAction(kShortHitAction);
    c->SlowMotionNow(0, 0);
    c->followObject = Handle<SceneObject>();
    c->follow = false;
    c->lookAtObject = Handle<SceneObject>();
  } else if (detected) {
    c->StartAction(R.A3);
    c->lookAtObject = Handle<SceneObject>();
    c->SlowMotionNow(R.seen.s, R.seen.d);
    c->follow = false;
    c->PlaceCamera(c->transform().position(), c->detected);  // stops where it is
    c->SetFovTarget(c->startFov);
  } else {
    // Not seen coming: cut to a spot back along the path, facing the impact.
    c->SetFovTarget(R.F4);
    c->StartAction(R.A4);
    c->lookAtObject = Handle<SceneObject>();
    c->SlowMotionNow(R.unseen.s, R.unseen.d);
    // Rows with W4 set, such as AP_Bolt2, leave following switched on even after this cut.
    c->follow = R.W4;
    // With ZoomMulti 1, a hit at (0, 0, 50) by a bullet flying along +z puts the camera at (0, 0,
    // 45).
    c->PlaceCamera(point - bullet.transform().forward() * (kUnseenBack * ZoomMulti), false);
    c->lookAtPoint = point;
  }
  ActionPreset::TargetHited(bullet, target, point);
}

// One line per class: its name and its row.
SG_FAMILY_COMPONENT(AP_Bolt1, FollowPreset, AP_Bolt1_row);
SG_FAMILY_COMPONENT(AP_Slowmotion1, FollowPreset, AP_Slowmotion1_row);
SG_FAMILY_COMPONENT(AP_BulletFollowPreset_10, FollowPreset, AP_BulletFollowPreset_10_row);
SG_FAMILY_COMPONENT(AP_BulletFollowPreset_15, FollowPreset, AP_BulletFollowPreset_15_row);
SG_FAMILY_COMPONENT(AP_BulletFollowPreset_16, FollowPreset, AP_BulletFollowPreset_16_row);
// Its row is a copy of the AP_BulletFollowPreset_16 row, so changing that row changes both
// classes.
SG_FAMILY_COMPONENT(AP_BulletFollowPreset_17, FollowPreset, AP_BulletFollowPreset_17_row);
SG_FAMILY_COMPONENT(AP_BulletFollowPreset_6, FollowPreset, AP_BulletFollowPreset_6_row);
SG_FAMILY_COMPONENT(AP_BulletFollowPreset_8, FollowPreset, AP_BulletFollowPreset_8_row);
// Despite the name its row is of kind Long, so it runs the following code and not the Bolt
// branches.
SG_FAMILY_COMPONENT(AP_Bolt2, FollowPreset, AP_Bolt2_row);

}  // namespace sg
