// The guns beside the sniper rifle: a repeating gun that fires its shot template from a muzzle point
// while the fire button is held, and an action that spawns a sound object at a point.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Fires `shot` from `shotSpawn` at most once every `fireRate` seconds of game time while "Fire1"
/// is held, playing the own sound source from its start with each shot.
class Shoot2 : public Component {
 public:
  SG_FIELDS_BEGIN(Shoot2);
  SG_FIELD(TemplateRef, shot);                 ///< spawned per shot; it moves by itself
  SG_FIELD(Handle<SceneObject>, shotSpawn);    ///< the muzzle point: position and rotation of each shot
  SG_FIELD(float, fireRate) = 0.25f;           ///< seconds of game time between shots
  SG_STATE(double, nextFire) = 0;              ///< game time before which no shot is fired
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();

 private:
  bool told_ = false;  // a shot without template or muzzle is logged once
};

/// Spawns its sound object at a point on request (a control or an animation event calls it).
class Shoot3 : public Component {
 public:
  SG_FIELDS_BEGIN(Shoot3);
  SG_FIELD(TemplateRef, sound);               ///< a sound-playing object
  SG_FIELD(Handle<SceneObject>, soundSpawn);  ///< where it is spawned
  SG_STATE(float, nextFire) = 0;              ///< kept for scene data; nothing reads it
  SG_FIELDS_END();
  static void describe(ClassBuilder<Shoot3>& c);
  /// Spawns one copy of `sound` at the position and rotation of `soundSpawn`.
  void spawnsound();

 private:
  bool told_ = false;
};

}  // namespace sg
