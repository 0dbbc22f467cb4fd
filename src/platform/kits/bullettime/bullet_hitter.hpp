// The base of the hit reactions: an object that carries one is a target to the tracked bullet, which
// reports it to the action camera's preset and calls OnHit on every impact on the object's own colliders.
#pragma once

#include <vector>

#include "platform/physics/queries.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class ActionBullet;

class BulletHitter : public Component {
 public:
  SG_FIELDS_BEGIN(BulletHitter);
  SG_FIELD(TemplateRef, impactEffect);             ///< spawned by the bullet at the hit point
  SG_FIELD(TemplateRef, flowEffect);               ///< spawned by the bullet and carried along with it
  SG_FIELD(Handle<SceneObject>, rootObject);       ///< the whole figure; the top-most ancestor when unset
  SG_FIELD(TemplateRef, decayEffect);              ///< left at the hit point
  SG_FIELD(float, decayDuration) = 10;             ///< seconds of game time before the decay effect goes
  SG_FIELD(std::vector<AudioClipRef>, hitSounds);  ///< one is picked at random per hit
  SG_FIELDS_END();

  void on_created();

  /// One impact of `bullet` on a collider of this object. The base does the base hit handling.
  virtual void OnHit(const RaycastHit& hit, ActionBullet& bullet);
  /// The decay effect at the hit point, turned along the bullet's path and a little down.
  void BaseOnHit(const RaycastHit& hit, ActionBullet& bullet);
  /// One of the hit sounds at `point`, pitched with the time scale (never below 0.5).
  void PlayHitSound(Vec3 point);
};

}  // namespace sg
