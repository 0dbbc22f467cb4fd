// The game's own bullets: they step along their forward axis every frame in scaled game time, test
// each frame's path with one physics ray, and on the first hit deliver the damage message, spawn
// impact effects, push the hit rigid body one frame later and remove themselves. The bullets of a
// class that stand together in the frame's list step as one run (on_frame_run), which casts their
// rays together and changes nothing of what each does.
//
// Two classes share one implementation and differ only in their rows of `BulletRow` below.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/base/handle.hpp"
#include "platform/base/listeners.hpp"
#include "platform/base/name.hpp"
#include "platform/classes/family.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/physics/bullet_events.hpp"
#include "platform/physics/layer_mask.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/moment_run.hpp"

namespace sg {

/// The message a bullet sends to what it hits (unless configured otherwise); explosions send it too.
inline constexpr char kDamageMessage[] = "Damage";
/// The tag of the objects that count as a body hit: the hit effect and the HUD's marker go there.
inline constexpr char kHitBoxTag[] = "HitBox";

/// What tells the bullet classes apart: one row per class.
struct BulletRow {
  const char* name;
  bool named_message;  ///< sends its configured `damageMethodName`; otherwise always "Damage"
  // Every bullet leaves its hit effect on objects with the hit tag; then:
  bool miss_effect;    ///< the miss effect on any object without that tag
  bool second_effect;  ///< a second hit effect on objects with its own tag (`hitEffect2`, `hitEffect2Tag`)
};

// The family, one row per class.
// clang-format off
inline constexpr BulletRow kBullets[] = {
  {.name = "BulletScript1",  .named_message = true,  .miss_effect = true,  .second_effect = false},
  {.name = "BulletScript_r", .named_message = false, .miss_effect = false, .second_effect = true},
};
// clang-format on

template <ClassName N>
class Bullet : public Component {
  static constexpr const BulletRow& R = row_named(kBullets, N.view());

 public:
  // Fields, in declaration order (construction defaults as the bullet templates expect them). What
  // every frame of a flight reads (speed, layerMask, myTransform, target) stands together in one
  // cache line; the dump lists configured fields and state apart, each in its declaration order.
  SG_FIELDS_BEGIN(Bullet);
  SG_STATE(std::optional<RaycastHit>, hit);  ///< the last successful path test
  /// message sent to the hit object
  SG_FIELD_IF(R.named_message, std::string, damageMethodName) = kDamageMessage;
  SG_FIELD(float, speed) = 1000;                ///< units per second of scaled game time
  SG_FIELD(LayerMask, layerMask);               ///< layers the path ray can hit; empty hits nothing
  SG_STATE(Transform*, myTransform) = nullptr;  ///< own transform, taken at creation
  SG_STATE(Quat, targetRotation);               ///< toward the homing target, recomputed while homing
  SG_STATE(Handle<SceneObject>, target);        ///< homing target (reads empty once it is destroyed)
  SG_FIELD(float, maxLifeTime) = 3;             ///< seconds of scaled game time before an unspent bullet goes
  SG_FIELD(float, damage) = 16;                 ///< amount sent with the damage message
  SG_FIELD(float, bulletForce) = 100;           ///< impulse given to a hit rigid body, N*s
  SG_FIELD(TemplateRef, hitEffect);  ///< effect on objects with the hit tag; a homing bullet's blast
  SG_FIELD_IF(R.second_effect, TemplateRef, hitEffect2);  ///< a second tagged effect
  SG_FIELD(float, hitEffectDestroyTime) = 1;              ///< seconds before a spawned hit effect goes
  SG_FIELD(std::string, hitEffectTag) = kHitBoxTag;
  SG_FIELD_IF(R.second_effect, std::string, hitEffect2Tag) = kHitBoxTag;
  SG_FIELD(TemplateRef, missEffect);                  ///< effect on any other object (rows with miss_effect)
  SG_FIELD(float, missEffectDestroyTime) = 1;         ///< seconds before a spawned miss effect goes
  SG_FIELD(float, timeToDestroyAfterHitting) = 0.5f;  ///< seconds between the impulse and the removal
  SG_FIELD(float, homingTrackingSpeed) = 3;           ///< turn-rate factor toward the homing target, 1/s
  SG_FIELD(float, minDistToDetonate) = 0.5f;          ///< detonation distance armed by SetAsHoming, units
  SG_STATE(float, minDistToDetonateSqr) = 0;          ///< squared detonation distance in force
  SG_FIELDS_END();

  static void describe(ClassBuilder<Bullet>& c);

  void on_created();
  void on_frame();
  /// The every-frame work of a run of bullets of this class: what on_frame of each in turn does,
  /// with the rays of their plain flights cast together. Everything it calls in its loop is made
  /// inline (a thousand bullets a frame; the hit and homing stay apart, never inlined).
  [[gnu::flatten]] static void on_frame_run(MomentRun& run);

  /// Makes the bullet home on `t` and arms detonation at `minDistToDetonate`.
  void SetAsHoming(SceneObject* t);
  /// Sets the detonation distance to `x` units.
  void SetDistToDetonate(float x) { minDistToDetonateSqr = x * x; }

 private:
  [[gnu::always_inline]] inline void step(float dt);
  [[gnu::noinline]] void strike(const RaycastHit& found);  // the frame's path hit something
  [[gnu::noinline]] void home(float dt);                   // turns toward the homing target
  /// Spawns an effect destroyed after `lifetime` seconds (at once for 0 or less), or left to itself.
  void spawn_effect(const TemplateRef& effect, Vec3 at, Quat rotation, std::optional<float> lifetime);
  void impact_effects(const RaycastHit& h);
  Routine damage_routine();
  Routine lifetime_routine();

  Handle<RigidBody> hit_body_;                  // the hit body, read one frame after the hit
  NameOf message_name_, tag_name_, tag2_name_;  // the configured texts, interned once
  Physics* physics_ = nullptr;                  // the game's physics world (it lives as long as the game)
};

}  // namespace sg
