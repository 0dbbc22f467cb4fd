// The guns beside the sniper rifle: a repeating gun that fires its shot template from a muzzle point
// while the fire button is held, an action that spawns a sound object at a point, and the hand
// aiming that pins a character's hands and elbows to points on the gun it holds.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Fires `shot` from `shotSpawn` at most once every `fireRate` seconds of game time while "Fire1"
/// is held, playing the own sound source from its start with each shot.
class Shoot2 : public Component {
 public:
  SG_FIELDS_BEGIN(Shoot2);
  SG_FIELD(TemplateRef, shot);               ///< spawned per shot; it moves by itself
  SG_FIELD(Handle<SceneObject>, shotSpawn);  ///< the muzzle point: position and rotation of each shot
  SG_FIELD(float, fireRate) = 0.25f;         ///< seconds of game time between shots
  SG_STATE(double, nextFire) = 0;            ///< game time before which no shot is fired
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();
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
};

/// Pins a character's hands to target points (and its elbows toward hint points) during its
/// animator's inverse-kinematics pass. A goal whose weights are below 0.01, or whose target is not
/// set, is left as it was: the component never resets a weight to 0.
class IKControlHand : public Component, public IkPassHandler {
 public:
  SG_FIELDS_BEGIN(IKControlHand);
  SG_FIELD(Handle<SceneObject>, rightHandObj);
  SG_FIELD(Handle<SceneObject>, leftHandObj);
  SG_FIELD(float, ikRightHandPositionAmount) = 1;  ///< weight of the goal: 0 animation only, 1 on target
  SG_FIELD(float, ikRightHandRotationAmount) = 1;
  SG_FIELD(float, ikLeftHandPositionAmount) = 1;
  SG_FIELD(float, ikLeftHandRotationAmount) = 1;
  SG_FIELD(Handle<SceneObject>, rightElbowObj);
  SG_FIELD(Handle<SceneObject>, leftElbowObj);
  SG_FIELD(float, ikRightElbowPositionAmount) = 1;
  SG_FIELD(float, ikLeftElbowPositionAmount) = 1;
  SG_STATE(Handle<Animator>, animator);  ///< the own object's, taken when created
  SG_FIELDS_END();

  void on_created() { animator = get<Animator>(); }
  void on_animator_ik(int layer) override;

 private:
  void hand(Animator& a, IkGoal g, SceneObject* target, float position, float rotation, const char* side);
  void elbow(Animator& a, IkHint h, SceneObject* target, float weight, const char* side);
  /// One line, once, when a weighted goal finds no usable target (gone, or not a pose).
  void tell(const char* what);
};

}  // namespace sg
