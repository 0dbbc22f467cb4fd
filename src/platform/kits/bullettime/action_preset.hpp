// The base of the action-camera presets: the hooks a tracked bullet calls over its flight, with
// their base behaviour. A game preset overrides the four hooks and calls the base where it wants it.
#pragma once

#include "platform/kits/bullettime/action_camera.hpp"

namespace sg {

class BulletHitter;

class ActionPreset : public Component {
 public:
  SG_FIELDS_BEGIN(ActionPreset);
  SG_STATE(Handle<ActionCamera>, actionCamera);  ///< the scene's action camera, found on the first frame
  SG_FIELDS_END();

  void on_first_frame();

  /// A bullet that picked this preset has just been created.
  virtual void Shoot(SceneObject& bullet);
  /// At launch, the bullet's path crosses `target` at `point`.
  virtual void FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point);
  /// In flight, `target` came within the bullet's detection range; `point` is where the ray meets it.
  virtual void TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point);
  /// The bullet hit `target` at `point`.
  virtual void TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point);
  /// The bullet is gone. Tracked bullets go back to the pool instead, so nothing calls it.
  virtual void BulletDestroyed(ActionBullet& bullet);

  /// The action camera, or null (then every hook does nothing). Found on the first frame, or at the
  /// first hook that comes before it.
  ActionCamera* camera();

 protected:
  /// Tells the kit's listeners that `hook` runs (the game presets call it first in each hook).
  void note(const char* hook) const;

 private:
  bool looked_ = false;  // the scene was searched for the camera
};

}  // namespace sg
