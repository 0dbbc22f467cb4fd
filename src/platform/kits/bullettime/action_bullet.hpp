// The tracked bullet of the bullet-time kit. It picks a preset of the action camera when it is made,
// looks along its path on its first frame, then flies at its muzzle speed during physics steps,
// testing each step's stretch for impacts and the stretch ahead for targets, and goes back to the
// object pool when it is spent. One ray a step covers both: the stretch flown (impacts, in distance
// order) and, until a target is seen, the detection range ahead.
#pragma once

#include <string>

#include "platform/base/name.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/physics/layer_mask.hpp"
#include "platform/physics/physics.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class ActionPreset;
class BulletHitter;

class ActionBullet : public Component {
 public:
  SG_FIELDS_BEGIN(ActionBullet);
  SG_FIELD(float, muzzleSpeed) = 790;   ///< units per second of game time
  SG_FIELD(bool, useGravity) = false;   ///< falls under the physics world's gravity
  SG_FIELD(float, hitForce) = 3000;     ///< force on a hit rigid body over one step, N
  SG_FIELD(TemplateRef, impactEffect);  ///< own effect on objects without a hit reaction
  SG_FIELD(float, effectLifetime) = 2;  ///< seconds of game time before an impact effect goes back
  SG_FIELD(std::string, damageMessage) = "ApplyDamage";  ///< sent with `damage` to the hit object and up
  SG_FIELD(float, damage) = 10;
  SG_FIELD(std::string, hitMessage) = "DoHit";  ///< sent to the bullet's own object and up on each impact
  SG_FIELD(int, maxImpacts) = 10;               ///< the bullet is spent after this many impacts
  SG_FIELD(float, firstRayLength) = 20;         ///< units tested at once on the first frame
  SG_FIELD(float, pathLength) = 2000;           ///< units scanned for targets on the first frame
  SG_FIELD(float, detectionLength) = 40;        ///< units ahead tested every step for a target
  SG_FIELD(float, lifeTime) = 5;                ///< seconds of game time before an unspent bullet goes back
  SG_FIELD(LayerMask, layerMask);               ///< what the bullet's rays hit
  SG_STATE(Vec3, velocity);
  SG_STATE(int, impacts) = 0;
  SG_STATE(bool, flying) = false;
  SG_STATE(bool, targetSeen) = false;  ///< TargetDetected was called for this bullet
  SG_STATE(double, launchTime) = 0;
  SG_STATE(Handle<ActionPreset>, preset);
  SG_FIELDS_END();

  void on_created();
  void on_first_frame();
  void on_physics_step();
  void on_disabled();

  /// Where the bullet flies now (unit length).
  Vec3 direction() const;
  /// The preset this bullet picked, or null.
  ActionPreset* picked() const;

 private:
  /// Handles impacts in distance order; false once the bullet is spent (back in the pool).
  bool impact_all(const std::vector<RaycastHit>& hits, float within, bool first_ray);
  void impact(const RaycastHit& hit, bool first_ray, bool& produced_effect);
  void scan_path();
  void spend();

  Physics* physics_ = nullptr;
  Name damage_name_, hit_name_;            // interned once at creation
  Handle<SceneObject> flow_;               // the reaction's flow effect, carried along
  const Collider* last_struck_ = nullptr;  // compared only, never followed
};

}  // namespace sg
