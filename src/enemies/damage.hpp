// What shots and blasts destroy: the explosion itself (area damage, push and sound), land mines,
// destructibles with health (five classes over one table: objects that explode and go, one that
// hides for a while, pooled enemy bodies, the player), and glass that shatters on impact.
//
// Damage arrives as messages: "Damage" (bullets and explosions) and "SingleHitBoxDamage" (the
// tactical-AI kit's blasts), each with a float amount. An amount that is not a finite number is
// refused with one log line per component and changes nothing, so health always stays a number; a
// sum that would run past the float range stops at its end.
//
// An explosion's sphere takes triggers too (a mine is found by its trigger volume). The push uses
// the colliders of the first query that are still live, and asks the sphere again only when the
// message handlers brought colliders into the world (`Physics::registrations`). A pooled body comes
// back with its first health and its animator on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/listeners.hpp"
#include "platform/classes/family.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/contacts.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/render.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What an explosion did to one collider's object.
struct BlastHit {
  const SceneObject* object;
  float amount;
};

/// What the damage components tell whoever listens (the headless report, tests).
struct DamageEvents {
  /// An explosion went off at a centre and sent these amounts (one entry per collider in range).
  Listeners<const Component&, Vec3, const std::vector<BlastHit>&> explosion;
  /// A destructible took an amount and has this much health left.
  Listeners<const Component&, float, float> damaged;
  /// A destructible detonated (an enemy body: the enemy is killed); `first` is false when a body
  /// already down is hit again (bodies detonate on every hit below zero).
  Listeners<const Component&, bool> detonated;
  /// A pane of glass broke at this impact speed.
  Listeners<const Component&, float> shattered;
};

/// Sends "Damage", "PlayerDamage" and "Shake" to everything within `explosionRadius` of its object on
/// its first frame, pushes the rigid bodies there, plays one of its sounds and goes after
/// `explosionTimeout` (back to the pool when it came from there).
class Explosion2 : public Component {
 public:
  SG_FIELDS_BEGIN(Explosion2);
  SG_FIELD(float, explosionRadius) = 5;    ///< units; must be more than 0
  SG_FIELD(float, explosionPower) = 10;    ///< explosion force at the centre
  SG_FIELD(float, explosionDamage) = 100;  ///< amount at the centre, falling to 0 at the radius
  SG_FIELD(float, explosionTimeout) = 2;   ///< seconds of game time before the object goes
  SG_FIELD(std::vector<AudioClipRef>, explosionSounds);
  SG_FIELD(Handle<AudioSource>, aSource);
  SG_FIELDS_END();

  /// The upward modifier of the push: the apparent centre lies this many units below the real one.
  static constexpr float kUpwards = 3.0f;

  /// Explode, play a sound, and go after the timeout.
  void on_first_frame();
  /// The blast itself: the messages to everything in range and the push (no sound, no removal).
  void Explode();

 private:
  void PlaySounds();
  std::vector<Collider*> in_range_;  // kept: explosions come and go with every barrel
  std::vector<BlastHit> hits_;
};

/// A mine: explodes when something tagged "Enemy" or "Player" steps into its trigger, or 0.2 s after
/// a "Damage" message; only once.
class LandMineDamage : public Component {
 public:
  SG_FIELDS_BEGIN(LandMineDamage);
  SG_FIELD(TemplateRef, explosion);
  SG_FIELD(bool, activated) = false;
  SG_FIELDS_END();

  /// Seconds of game time between a "Damage" message and the blast.
  static constexpr float kFuse = 0.2f;

  static void describe(ClassBuilder<LandMineDamage>& c);
  void on_trigger_enter(Collider& other);
  /// The "Damage" handler (the amount is not used).
  void Damage(float amount);

 private:
  void explode();
  Routine fuse();
};

/// The blast a destructible leaves where it stood when it detonates.
enum class Blast : uint8_t {
  None,     ///< none (and no `explosion` field)
  Pooled,   ///< a copy of `explosion` from the object pool
  Spawned,  ///< a fresh copy of `explosion`
};

/// What becomes of a destructible's object when it detonates.
enum class Goes : uint8_t {
  Destroyed,  ///< destroyed at once
  Stays,      ///< it stays where it is
  Released,   ///< an enemy body: back to the pool after `lifetime`; no latch, so every hit below zero
              ///< detonates it again; its animator stops, its walker stops and it falls (`fallClip`),
              ///< and it comes back whole from the pool
};

/// What tells the destructibles apart: one row per class. Read across: at detonation it leaves its
/// blast, hides its mesh for a while or not, and its object goes as the row says.
struct DestructibleRow {
  const char* name;
  Blast blast;
  bool hides_mesh;  ///< its mesh (`Mesh`) hides for `kHideSeconds`
  Goes goes;
  bool single_hit_box;  ///< also takes "SingleHitBoxDamage"
  bool pain;            ///< the player: pain sound and full-screen overlay
};

// clang-format off
inline constexpr DestructibleRow kDestructibles[] = {
  {.name = "Ddamage_",                     .blast = Blast::Pooled,  .hides_mesh = false, .goes = Goes::Destroyed, .single_hit_box = false, .pain = false},
  {.name = "Ddamage_disableComponent",     .blast = Blast::Pooled,  .hides_mesh = true,  .goes = Goes::Stays,     .single_hit_box = false, .pain = false},
  {.name = "Damage_r_",                    .blast = Blast::None,    .hides_mesh = false, .goes = Goes::Released,  .single_hit_box = true,  .pain = false},
  {.name = "Damage_Disable_anim_pool",     .blast = Blast::None,    .hides_mesh = false, .goes = Goes::Released,  .single_hit_box = true,  .pain = false},
  {.name = "ExplosiveBarrelScript_Player", .blast = Blast::Spawned, .hides_mesh = false, .goes = Goes::Destroyed, .single_hit_box = true,  .pain = true},
};
// clang-format on

template <ClassName N>
class Destructible : public Component {
  static constexpr const DestructibleRow& R = row_named(kDestructibles, N.view());
  static constexpr bool kBody = R.goes == Goes::Released;

 public:
  SG_FIELDS_BEGIN(Destructible);
  SG_FIELD_IF(kBody, float, lifetime) = 0;  ///< seconds of game time before the body goes back
  SG_FIELD_IF(kBody, Handle<Animator>, animator);
  SG_FIELD_IF(kBody, std::string, fallClip) = "Fall";  ///< played as the body goes down ("" for none)
  SG_FIELD(float, health) = 50;
  SG_FIELD_IF(R.blast != Blast::None, TemplateRef, explosion);
  SG_FIELD(bool, exploded) = false;
  SG_FIELD_IF(R.hides_mesh, Handle<MeshRenderer>, Mesh);
  SG_FIELD_IF(R.pain, float, t) = 0;      ///< seconds of pain left
  SG_FIELD_IF(R.pain, float, alpha) = 0;  ///< overlay opacity (above 1 draws fully opaque)
  SG_FIELD_IF(R.pain, TextureRef, damageTexture);
  SG_FIELD_IF(R.pain, AudioClipRef, painSound);
  SG_FIELD_IF(R.pain, Handle<AudioSource>, aSource);
  SG_FIELD(AudioClipRef, downSound);  ///< heard where it first goes down (a kill cue, a crash)

 private:
  SG_STATE(float, start_health_) = 0;  // a pooled body's health when first made: it comes back with it
  SG_STATE(bool, down_) = false;       // a body has detonated in this life
  SG_FIELDS_END();

 public:
  /// Seconds a mesh of the hiding kind stays hidden.
  static constexpr float kHideSeconds = 9;
  /// Seconds the fall clip fades in over.
  static constexpr float kFallFade = 0.1f;
  /// Pain seconds a "Damage" and a "SingleHitBoxDamage" message give the player.
  static constexpr float kPainDamage = 2.5f, kPainHitBox = 0.8f;

  static void describe(ClassBuilder<Destructible>& c);
  // The moments and actions that only some rows have are defined here, each running its step below
  // (an out-of-line definition with a constraint on the row is not matched by every compiler).
  void on_created() requires(kBody) { come_back_whole(); }
  void on_first_frame() requires(R.hides_mesh || R.pain) { get_ready(); }
  void on_frame() requires(R.pain) { fade_pain(); }
  void on_gui() requires(R.pain) { draw_pain(); }

  void Damage(float amount);
  void SingleHitBoxDamage(float amount) requires(R.single_hit_box) { take_hit_box(amount); }
  void Detonate();

 private:
  void come_back_whole();           // a pooled body is made again
  void get_ready();                 // the hiding kind finds its mesh; the player's overlay starts clear
  void fade_pain();                 // the pain runs out in game time
  void draw_pain();                 // the overlay, while there is pain
  void take_hit_box(float amount);  // a "SingleHitBoxDamage" message
  /// Takes `amount` off the health; false (with a log line) when it is not a number.
  bool take(float amount, const char* message);
  Routine rMesh();
  /// A body going down: its walker stops and it plays its fall clip.
  void fall();
  bool made_ = false;
};

/// Glass: a collision faster than `magnitudeCol` destroys it, puts its shattered copy in its place
/// and pushes the rigid bodies within `radius`.
class BreakGlas_ : public Component {
 public:
  SG_FIELDS_BEGIN(BreakGlas_);
  SG_FIELD(TemplateRef, brokenObject);
  SG_FIELD(float, magnitudeCol) = 0;  ///< impact speed that breaks it, units/s (strictly more)
  SG_FIELD(float, radius) = 0;        ///< units
  SG_FIELD(float, power) = 0;         ///< push per unit of impact speed
  SG_FIELD(float, upwards) = 0;       ///< upward modifier of the push, units

 private:
  SG_STATE(bool, broken_) = false;  // several contacts can break it in one step: it breaks once
  SG_FIELDS_END();

 public:
  void on_collision_enter(const Collision& c);
};

}  // namespace sg
