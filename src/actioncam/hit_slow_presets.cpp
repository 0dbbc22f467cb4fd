/*
 * Stages the action camera for a bullet's launch, approach and hit, taking the numbers from the
 * row R found by the class's name. Without a camera a callback returns at once and skips the
 * ActionPreset step too. Otherwise the detection and hit callbacks change the camera first and
 * call ActionPreset last, so the base step runs with this family's settings already in place.
 * Because the group is tested with if constexpr, a class contains only its own group's branch.
 */
#include "actioncam/hit_slow_presets.hpp"

#include "platform/kits/bullettime/action_bullet.hpp"
#include "platform/kits/bullettime/bullet_hitter.hpp"

namespace sg {

namespace {
/// The impact-point group's action at the hit, seconds.
constexpr float kHitAction = 1;
}  // namespace

template <ClassName N>
[[gnu::used]] void HitSlowPreset<N>::Shoot(SceneObject& bullet) {
  note("Shoot");
  ActionCamera* c = camera();
  if (!c) return;
  c->SetFovTarget(R.launch_fov);
  c->PlaceCamera(bullet.transform().position(), false);
}

template <ClassName N>
[[gnu::used]] void HitSlowPreset<N>::FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("FirstDetected");
  ActionCamera* c = camera();
  if (!c) return;
  // A camera already in an action keeps the time scale that action runs at.
  if (!c->inAction) c->SlowMotion(R.first_slow.scale, R.first_slow.seconds);
  ActionPreset::FirstDetected(bullet, target, point);
}

template <ClassName N>
[[gnu::used]] void HitSlowPreset<N>::TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetDetected");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.group == HitSlowGroup::ImpactPoint) {
    c->lookAtPoint = point;
    c->follow = false;
    c->SlowMotionNow(R.detect_slow.scale, R.detect_slow.seconds);
    c->PlaceCameraBehindPoint(point, false);
    c->StartAction(R.detect_action_seconds);
    c->SetFovTarget(R.detect_fov);
  } else {
    c->lookAtObject = Handle<SceneObject>(&target.object());
    c->follow = false;
    c->SlowMotion(R.detect_slow.scale, R.detect_slow.seconds);
    c->PlaceCameraBehindPoint(target.transform().position(), false);
    c->StartAction(R.detect_action_seconds);
  }
  ActionPreset::TargetDetected(bullet, target, point);
}

template <ClassName N>
[[gnu::used]] void HitSlowPreset<N>::TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetHited");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.group == HitSlowGroup::ImpactPoint) {
    // With `detected` set the camera keeps its place; otherwise the hit makes the cut itself.
    if (!c->detected) c->PlaceCameraBehindPoint(point, false);
    c->StartAction(kHitAction);
    c->SlowMotionNow(R.hit_slow.scale, R.hit_slow.seconds);
  } else {
    if (!c->detected) c->PlaceCameraBehindPoint(target.transform().position(), false);
    c->SetFovTarget(c->startFov);
  }
  // Empty handles let go of both objects, including the target that TargetDetected gave the camera
  // to look at.
  c->followObject = Handle<SceneObject>();
  c->follow = false;
  c->lookAtObject = Handle<SceneObject>();
  ActionPreset::TargetHited(bullet, target, point);
}

SG_FAMILY(HitSlowPreset, kHitSlowPresets);

}  // namespace sg
