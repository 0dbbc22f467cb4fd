/*
 * Drives the action camera through a shot from the constants in row R. Each handler notes its
 * call, looks up the camera and applies the branch for the row's kind, chosen at compile time; all
 * but Shoot then hand over to the base preset. Without a camera a handler returns early, and the
 * base handler is skipped too. What one call leaves for the next is kept in `detected` and in the
 * camera's own flags.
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
/// The short form's action at the hit, seconds.
constexpr float kShortHitAction = 1;
}  // namespace

// With ZoomMulti 2, an unrotated bullet at the origin gives (2, 0, -2): two units to the right and
// two behind.
template <ClassName N>
[[gnu::used]] Vec3 FollowPreset<N>::side_of(const ActionBullet& bullet) const {
  const Transform& b = bullet.transform();
  return b.position() + b.right() * ZoomMulti - b.forward() * ZoomMulti;
}

template <ClassName N>
[[gnu::used]] void FollowPreset<N>::Shoot(SceneObject& bullet) {
  note("Shoot");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.kind == FollowKind::Bolt) {
    // With both handles empty and following off, the camera is tied to no object until
    // FirstDetected places it.
    c->followObject = c->lookAtObject = Handle<SceneObject>();
    c->inAction = false;
    c->follow = false;
    c->SetFovTarget(R.launch_fov);
  } else {
    // Cleared for each bullet, so that a hit by this one is not treated as seen because an earlier
    // one was.
    detected = false;
    c->SetFovTarget(R.launch_fov);
    // FirstDetected sets up its shot only while inAction is false, so a launch has to clear it.
    c->inAction = false;
    c->lookAtObject = Handle<SceneObject>(&bullet);
    c->PlaceCamera(bullet.transform().position(), false);
  }
}

template <ClassName N>
[[gnu::used]] void FollowPreset<N>::FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("FirstDetected");
  ActionCamera* c = camera();
  if (!c) return;
  // An action already running keeps its camera settings; only the base handler runs then, and
  // `detected` stays as it was.
  if (!c->inAction) {
    if constexpr (R.kind == FollowKind::Bolt) {
      const Transform& b = bullet.transform();
      c->follow = true;
      // Starts twice as far back as sideways: with ZoomMulti 1, one unit right and two behind.
      c->PlaceCamera(b.position() + b.right() * ZoomMulti - b.forward() * (kBoltBack * ZoomMulti), false);
      c->SlowMotion(R.first_slow.scale, R.first_slow.seconds);
    } else {
      c->lookAtObject = Handle<SceneObject>(&bullet.object());
      c->follow = true;
      c->StartAction(kFollowAction);
      c->SlowMotionNow(R.first_slow.scale, R.first_slow.seconds);
      c->distanceMultiplier = R.first_distance;
      c->PlaceCamera(side_of(bullet), c->detected);
      c->cameraOffset = R.first_offset;
      detected = true;
    }
  }
  ActionPreset::FirstDetected(bullet, target, point);
}

template <ClassName N>
[[gnu::used]] void FollowPreset<N>::TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetDetected");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.kind != FollowKind::Bolt) {
    // Once the camera has its hit target, a further detection must not restart the action or the
    // slow motion.
    if (!c->hitTarget) {
      c->follow = true;
      c->StartAction(R.detect_action_seconds);
      c->SlowMotion(R.detect_slow.scale, R.detect_slow.seconds);
      c->distanceMultiplier = R.detect_distance;
      c->PlaceCamera(side_of(bullet), c->detected);
      c->cameraOffset = R.detect_offset;
    }
  }
  ActionPreset::TargetDetected(bullet, target, point);
}

template <ClassName N>
[[gnu::used]] void FollowPreset<N>::TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetHited");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.kind == FollowKind::Bolt) {
    c->EndAction();
    c->SetFovTarget(c->startFov);
  } else if constexpr (R.kind == FollowKind::Short) {
    // This tests the camera's own flag, not the preset's `detected`, which the long form's branch
    // below uses.
    if (!c->detected) c->PlaceCameraBehindPoint(point, false);
    c->StartAction(kShortHitAction);
    c->SlowMotionNow(0, 0);
    c->followObject = Handle<SceneObject>();
    c->follow = false;
    // True only if FirstDetected set up the shot for this bullet. If an action was already running
    // at that moment, the hit takes the unseen branch.
    c->lookAtObject = Handle<SceneObject>();
  } else if (detected) {
    c->StartAction(R.seen_hit_action_seconds);
    c->lookAtObject = Handle<SceneObject>();
    c->SlowMotionNow(R.seen_hit_slow.scale, R.seen_hit_slow.seconds);
    c->follow = false;
    c->PlaceCamera(c->transform().position(), c->detected);  // stops where it is
    c->SetFovTarget(c->startFov);
  } else {
    // Not seen coming: cut to a spot back along the path, facing the impact.
    c->SetFovTarget(R.unseen_hit_fov);
    c->StartAction(R.unseen_hit_action_seconds);
    c->lookAtObject = Handle<SceneObject>();
    c->SlowMotionNow(R.unseen_hit_slow.scale, R.unseen_hit_slow.seconds);
    c->follow = R.unseen_hit_follows;
    // The distance scales with ZoomMulti: at 1 the camera is 5 units before the impact, at 2 it is
    // 10.
    c->PlaceCamera(point - bullet.transform().forward() * (kUnseenBack * ZoomMulti), false);
    c->lookAtPoint = point;
  }
  ActionPreset::TargetHited(bullet, target, point);
}

// The member templates are defined in this source file, so they have to be instantiated here for
// the table's classes.
SG_FAMILY(FollowPreset, kFollowPresets);

}  // namespace sg
