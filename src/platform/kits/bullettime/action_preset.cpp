/*
 * Finds the action camera once and writes what the bullet's hooks report onto it: a detection
 * marks the target's root object, a hit stores its point. Without a camera these hooks change
 * nothing.
 */
#include "platform/kits/bullettime/action_preset.hpp"

#include "platform/kits/bullettime/bullet_hitter.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void ActionPreset::on_first_frame() {
  if (!camera())
    game().log().log(std::string(class_info().name) + " on '" + object().path() +
                     "': no ActionCamera in the scene (actionCamera); its hooks do nothing");
}

ActionCamera* ActionPreset::camera() {
  // The flag goes up before the search, so a scene without a camera is searched once per preset,
  // not again at every hook.
  if (!actionCamera && !looked_) {
    looked_ = true;
    actionCamera = Handle<ActionCamera>(action_camera_of(game()));
  }
  return actionCamera.get();
}

void ActionPreset::note(const char* hook) const {
  if (auto& f = game().shared<BulletTimeEvents>().hook) f(*this, hook);
}

void ActionPreset::Shoot(SceneObject&) {}

void ActionPreset::FirstDetected(ActionBullet&, BulletHitter& target, Vec3) {
  ActionCamera* c = camera();
  if (!c) return;
  c->detected = true;
  c->lookAtRoot = target.rootObject;
}

void ActionPreset::TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) {
  // The qualified name skips virtual dispatch, so a derived FirstDetected does not run from here.
  ActionPreset::FirstDetected(bullet, target, point);
}

void ActionPreset::TargetHited(ActionBullet&, BulletHitter&, Vec3 point) {
  ActionCamera* c = camera();
  if (!c) return;
  c->hitTarget = true;
  c->hitPosition = point;
}

void ActionPreset::BulletDestroyed(ActionBullet&) {}

}  // namespace sg
