// The game's own bullets: they step along their forward axis every frame in scaled game time, test
// each frame's path with one physics ray, and on the first hit deliver the damage message, spawn
// impact effects, push the hit rigid body one frame later and remove themselves.
//
// Two classes share one implementation and differ only in the rows of `BulletKind` below.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/component.hpp"
#include "platform/base/handle.hpp"
#include "platform/physics/layer_mask.hpp"
#include "platform/physics/physics.hpp"
#include "platform/data/scene_data.hpp"

namespace sg {

/// What tells the two bullet classes apart.
enum class BulletKind {
  Named,       ///< BulletScript1: configurable damage message; hit effect on the tag, else a miss effect
  TwoEffects,  ///< BulletScript_r: always "Damage"; two tagged hit effects, nothing elsewhere
};

/// Who wants to hear of bullet hits (the headless report does): game-wide, empty by default.
struct BulletEvents {
  std::function<void(const Component& bullet, const RaycastHit& hit)> hit;
};

template <BulletKind K>
class Bullet : public Component {
 public:
  // Configured fields (construction defaults as the bullet templates expect them).
  std::string damageMethodName = "Damage";  ///< BulletScript1 only; the other class always sends "Damage"
  float speed = 1000;                       ///< units per second of scaled game time
  LayerMask layerMask;                      ///< layers the path ray can hit; empty hits nothing
  float maxLifeTime = 3;                    ///< seconds of scaled game time before an unspent bullet goes
  float damage = 16;                        ///< amount sent with the damage message
  float bulletForce = 100;                  ///< impulse given to a hit rigid body, N*s
  TemplateRef hitEffect;                    ///< effect on objects with the hit tag; a homing bullet's blast
  TemplateRef hitEffect2;                   ///< BulletScript_r only: a second tagged effect
  float hitEffectDestroyTime = 1;           ///< seconds before a spawned hit effect goes
  std::string hitEffectTag = "HitBox";
  std::string hitEffect2Tag = "HitBox";    ///< BulletScript_r only
  TemplateRef missEffect;                  ///< BulletScript1: effect on any other object
  float missEffectDestroyTime = 1;         ///< seconds before a spawned miss effect goes
  float timeToDestroyAfterHitting = 0.5f;  ///< seconds between the impulse and the removal
  float homingTrackingSpeed = 3;           ///< turn-rate factor toward the homing target, 1/s
  float minDistToDetonate = 0.5f;          ///< detonation distance armed by SetAsHoming, units

  // Internal state.
  std::optional<RaycastHit> hit;     ///< the last successful path test
  Transform* myTransform = nullptr;  ///< own transform, taken at creation
  Quat targetRotation;               ///< toward the homing target, recomputed while homing
  Handle<SceneObject> target;        ///< homing target (reads empty once it is destroyed)
  float minDistToDetonateSqr = 0;    ///< squared detonation distance in force

  static void describe(ClassBuilder<Bullet>& c);

  void on_created();
  void on_frame() { step(game().time().delta_time); }

  /// Makes the bullet home on `t` and arms detonation at `minDistToDetonate`.
  void SetAsHoming(SceneObject* t);
  /// Sets the detonation distance to `x` units.
  void SetDistToDetonate(float x) { minDistToDetonateSqr = x * x; }

 private:
  void step(float dt);
  void spawn_effect(const TemplateRef& effect, Vec3 at, Quat rotation, float lifetime);
  void impact_effects(const RaycastHit& h);
  Routine damage_routine();
  Routine lifetime_routine();

  Handle<RigidBody> hit_body_;  // the hit body, read one frame after the hit
  Physics* physics_ = nullptr;  // the game's physics world (it lives as long as the game)
};

using BulletScript1 = Bullet<BulletKind::Named>;
using BulletScript_r = Bullet<BulletKind::TwoEffects>;

extern template class Bullet<BulletKind::Named>;
extern template class Bullet<BulletKind::TwoEffects>;

}  // namespace sg
