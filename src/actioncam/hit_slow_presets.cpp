/*
 * Drives the action camera through the launch, the first detection, the target detection and the
 * hit of a shot. Each handler takes its numbers from the template row, and the last two pick their
 * branch at compile time from the row's group. Camera commands go out first and the base preset's
 * handler runs last, except in Shoot, which makes no base call. Without a camera a handler ends
 * after its note, so the base handler is skipped as well.
 */
#include "actioncam/hit_slow_presets.hpp"

#include "platform/kits/bullettime/action_bullet.hpp"
#include "platform/kits/bullettime/bullet_hitter.hpp"

namespace sg {

namespace {
/// The impact-point group's action at the hit, seconds.
constexpr float kHitAction = 1;
}  // namespace

template <const HitSlowRow& R>
void HitSlowPreset<R>::Shoot(SceneObject& bullet) {
  note("Shoot");
  ActionCamera* c = camera();
  if (!c) return;
  c->SetFovTarget(R.F0);
  c->PlaceCamera(bullet.transform().position(), false);
}

template <const HitSlowRow& R>
void HitSlowPreset<R>::FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("FirstDetected");
  ActionCamera* c = camera();
  if (!c) return;
  // During a running action the first detection leaves the time scale alone, so it cannot disturb
  // a slow motion already in progress.
  if (!c->inAction) c->SlowMotion(R.first.s, R.first.d);
  ActionPreset::FirstDetected(bullet, target, point);
}

template <const HitSlowRow& R>
void HitSlowPreset<R>::TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetDetected");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.group == HitSlowGroup::ImpactPoint) {
    c->lookAtPoint = point;
    c->follow = false;
    c->SlowMotionNow(R.detect.s, R.detect.d);
    c->PlaceCameraBehindPoint(point, false);
    c->StartAction(R.A2);
    c->SetFovTarget(R.F2);
  } else {
    c->lookAtObject = Handle<SceneObject>(&target.object());
    c->follow = false;
    c->SlowMotion(R.detect.s, R.detect.d);
    c->PlaceCameraBehindPoint(target.transform().position(), false);
    c->StartAction(R.A2);
  }
  ActionPreset::TargetDetected(bullet, target, point);
}

template <const HitSlowRow& R>
void HitSlowPreset<R>::TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  note("TargetHited");
  ActionCamera* c = camera();
  if (!c) return;
  if constexpr (R.group == HitSlowGroup::ImpactPoint) {
    // A hit with no detection before it still needs the cut; otherwise the camera keeps the place
    // TargetDetected gave it.
    if (!c->detected) c->PlaceCameraBehindPoint(point, false);
    c->StartAction(kHitAction);
    c->SlowMotionNow(R.hit.s, R.hit.d);
  } else {
    if (!c->detected) c->PlaceCameraBehindPoint(target.transform().position(), false);
    // Gives back the starting FOV, because Shoot moved the target to F0 (180 for AP_FastHit_9).
    c->SetFovTarget(c->startFov);
  }
  // Both object handles are emptied so the camera stops tracking bullet and target after the hit;
  // lookAtPoint is not touched here.
  c->followObject = Handle<SceneObject>();
  c->follow = false;
  c->lookAtObject = Handle<SceneObject>();
  ActionPreset::TargetHited(bullet, target, point);
}

// One line per class: its name and its row.
SG_FAMILY_COMPONENT(AP_HitSlowPreset_11, HitSlowPreset, AP_HitSlowPreset_11_row);
SG_FAMILY_COMPONENT(AP_HitSlowPreset1, HitSlowPreset, AP_HitSlowPreset1_row);
SG_FAMILY_COMPONENT(AP_SlowHitPreset_7, HitSlowPreset, AP_SlowHitPreset_7_row);
SG_FAMILY_COMPONENT(AP_HitSlowPreset_12, HitSlowPreset, AP_HitSlowPreset_12_row);
SG_FAMILY_COMPONENT(AP_HitSlowPreset_13, HitSlowPreset, AP_HitSlowPreset_13_row);
SG_FAMILY_COMPONENT(AP_HitSlowPreset_14, HitSlowPreset, AP_HitSlowPreset_14_row);
SG_FAMILY_COMPONENT(AP_FastHit_9, HitSlowPreset, AP_FastHit_9_row);

}  // namespace sg
