/*
 * Turns blasts, hits and impacts into lost health, pushed rigid bodies and removed objects.
 * Explosion2 sends its amounts as messages; mines and destructibles answer the "Damage" one and
 * may leave an explosion template of their own, so one blast can lead to the next. The components
 * report through the listeners in the game's shared DamageEvents, each tested before it is called.
 * Because a hit can arrive again before an object is gone, mines, glass and most destructibles
 * keep a latch that is set before the blast or shards are made.
 */
#include "enemies/damage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/bullet.hpp"
#include "enemies/enemy.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Goes after `delay` seconds: back to the pool when the pool made it, else destroyed.
void remove_later(SceneObject& o, float delay) {
  // Ownership is asked at removal time, so the same template works whether it was acquired from
  // the pool or spawned directly.
  ObjectPool& pool = pool_of(o.game());
  if (pool.owns(o))
    pool.release(o, delay);
  else
    o.game().destroy(o, delay);
}
}  // namespace

// ---- Explosion2

void Explosion2::on_first_frame() {
  // Removal is requested last and with a delay, so the object is still there while the blast runs
  // and the sound starts.
  Explode();
  PlaySounds();
  remove_later(object(), explosionTimeout);
}

void Explosion2::Explode() {
  static const Name kDamage(kDamageMessage), kPlayerDamage("PlayerDamage"), kShake("Shake");
  const Vec3 c = transform().position();
  const float r = explosionRadius;
  DamageEvents& events = game().shared<DamageEvents>();
  // Written as !(r > 0) so that a NaN radius is refused too; the division by r below relies on
  // this. The sound and the timed removal still follow a refused blast.
  if (!(r > 0) || !std::isfinite(r)) {
    game().log().log("Explosion2 on '" + object().path() + "': explosionRadius is " + std::to_string(r) +
                     " (it must be a number more than 0): nothing is damaged or pushed");
  } else {
    Physics& physics = physics_of(game());
    // Triggers count: a mine is found by its trigger volume, so blasts set mines off.
    QueryOptions q;
    q.hit_triggers = true;
    // Taken before any message goes out, so that a collider registered by a handler shows up as a
    // changed count after the loop.
    const uint64_t registered_before = physics.registrations();
    in_range_ = physics.overlap_sphere(c, r, q);
    hits_.clear();
    for (Collider* col : in_range_) {
      // Distance runs to the nearest point of the collider's bounds, not to its object's position,
      // so a large object is hurt by its near side. With radius 5 and damage 100, a point 2 units
      // away gives (1 - 0.4) * 100 = 60. The clamp keeps the amount from turning negative beyond
      // the radius. An object with several colliders in range is sent an amount for each of them.
      float d = distance(col->closest_point_on_bounds(c), c);
      float amount = (1 - std::clamp(d / r, 0.0f, 1.0f)) * explosionDamage;
      SceneObject& o = col->object();
      if (events.explosion) hits_.push_back({&o, amount});
      // A handler may destroy, hide or release what it stands on: destruction waits for the end of
      // the frame, and a deactivated object hears nothing more.
      o.send_message(kDamage, amount, true);
      o.send_message(kPlayerDamage, amount, true);
      o.send_message(kShake, amount, true);
    }
    // Push what is in range now. Colliders that stopped being live during the messages are skipped;
    // only when the handlers brought new colliders into the world is the sphere asked again.
    if (physics.registrations() != registered_before) in_range_ = physics.overlap_sphere(c, r, q);
    // The push also goes by collider: a rigid body with two live colliders in range receives the
    // force twice.
    for (Collider* col : in_range_)
      if (col->active_and_enabled())
        if (RigidBody* body = col->attached_rigidbody())
          body->add_explosion_force(explosionPower, c, r, kUpwards);
    // Reported after the push. The object pointers in hits_ still hold here because destruction
    // waits for the end of the frame; a listener must not keep them.
    if (events.explosion) events.explosion(*this, c, hits_);
  }
}

void Explosion2::PlaySounds() {
  if (explosionSounds.empty()) return;
  AudioSource* src = aSource.get();
  if (!src) {
    game().log().log("Explosion2 on '" + object().path() + "': aSource is not set: no sound");
    return;
  }
  // The upper end is exclusive, so three sounds give index 0, 1 or 2.
  src->clip = explosionSounds[static_cast<size_t>(
      game().random().range(0, static_cast<int>(explosionSounds.size())))];
  src->play();
}

SG_COMPONENT(Explosion2);

// ---- LandMineDamage

void LandMineDamage::describe(ClassBuilder<LandMineDamage>& c) {
  c.action(kDamageMessage, &LandMineDamage::Damage);
}

void LandMineDamage::on_trigger_enter(Collider& other) {
  static const Name kEnemy(kEnemyTag), kPlayer(kPlayerTag);
  const SceneObject& o = other.object();
  if (o.compare_tag(kEnemy) || o.compare_tag(kPlayer)) explode();
}

// Each message starts its own fuse, and the latch in explode() lets just the first one through.
// The wait also means a mine hit by a blast spawns nothing while that blast is still sending its
// messages.
void LandMineDamage::Damage(float) { start_routine(fuse()); }

Routine LandMineDamage::fuse() {
  co_await seconds(kFuse);
  explode();
}

void LandMineDamage::explode() {
  // Stepping on the mine during the fuse sets it off at once, and the fuse then ends here without
  // effect. Without an explosion template the mine simply disappears.
  if (activated) return;
  activated = true;
  if (explosion) game().spawn(explosion, transform().position(), transform().rotation());
  game().destroy(object());
}

SG_COMPONENT(LandMineDamage);

// ---- The destructibles

template <ClassName N>
[[gnu::used]] void Destructible<N>::describe(ClassBuilder<Destructible>& c) {
  c.action(kDamageMessage, &Destructible::Damage);
  if constexpr (R.single_hit_box) c.action("SingleHitBoxDamage", &Destructible::SingleHitBoxDamage);
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::come_back_whole() {
  // A pooled body comes back as it was first made: whole, and moving.
  down_ = false;
  // The first call records the configured health before any hit can change it. A body made with 50
  // and shot down to -10 therefore returns with 50, and its animator, stopped by Detonate(), runs
  // again.
  if (!made_) {
    made_ = true;
    start_health_ = health;
    return;
  }
  health = start_health_;
  if (Animator* a = animator.get()) a->set_enabled(true);
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::get_ready() {
  if constexpr (R.hides_mesh) {
    // The lookup replaces whatever Mesh was configured to.
    Mesh = Handle<MeshRenderer>(get<MeshRenderer>());
    if (Mesh)
      Mesh->set_enabled(true);
    else
      game().log().log(std::string(class_info().name) + " on '" + object().path() +
                       "': Mesh: no MeshRenderer on its object, so nothing hides");
  }
  if constexpr (R.pain) alpha = 0;
}

template <ClassName N>
[[gnu::used]] bool Destructible<N>::take(float amount, const char* message) {
  if (!std::isfinite(amount)) {
    warn_once("amount", std::string("a ") + message + " of " + std::to_string(amount) +
                            " is not a number of points; health stays " + std::to_string(health));
    return false;
  }
  constexpr float kLowest = std::numeric_limits<float>::lowest(),
                  kHighest = std::numeric_limits<float>::max();
  // The subtraction is done in double because two large floats could overflow to infinity; the
  // clamp then brings the result back into float range. A negative amount adds health.
  health =
      static_cast<float>(std::clamp(static_cast<double>(health) - amount, double{kLowest}, double{kHighest}));
  DamageEvents& events = game().template shared<DamageEvents>();
  // Sent before the caller checks for detonation, so listeners hear the damage before the
  // detonated event it causes.
  if (events.damaged) events.damaged(*this, amount, health);
  return true;
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::Damage(float amount) {
  if (!take(amount, kDamageMessage)) return;
  if constexpr (R.pain) {
    if (AudioSource* src = aSource.get()) src->play_one_shot(painSound, 1);
    t = kPainDamage;
  }
  // Health has to fall below 0: a hit of 50 on 50 health leaves 0 and nothing goes off. Pooled
  // bodies never set exploded here, so they pass this test on every further hit below zero.
  if (health < 0 && !exploded) {
    if constexpr (R.hides_mesh) start_routine(rMesh());
    Detonate();
  }
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::take_hit_box(float amount) {
  if (!take(amount, "SingleHitBoxDamage")) return;
  // The pain time is replaced, not added to, so this message shortens a longer pain to 0.8 s.
  if constexpr (R.pain) t = kPainHitBox;
  if (health < 0 && !exploded) Detonate();
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::Detonate() {
  // The exploded latch is tested by the callers, not here, so a direct call detonates regardless.
  DamageEvents& events = game().template shared<DamageEvents>();
  bool first = true;
  if constexpr (kBody) first = !down_;
  if (first && downSound)
    audio_of(game()).start(nullptr, downSound, 1, 1, false, true, transform().position());
  if constexpr (kBody) {
    // No latch: every further hit below zero stops the animator and asks for the release again
    // (the pool ignores a second release of the same use).
    if (Animator* a = animator.get()) a->set_enabled(false);
    // down_ must change last: both the fall and the event's `first` argument read its old value.
    if (!down_) fall();
    if (events.detonated) events.detonated(*this, !down_);
    down_ = true;
  } else {
    // Set before listeners and the blast run, so a hit they cause cannot detonate the object
    // again.
    exploded = true;
    if (events.detonated) events.detonated(*this, true);
  }
  if constexpr (R.blast == Blast::Pooled)
    if (explosion) pool_of(game()).acquire(explosion, transform().position(), transform().rotation());
  if constexpr (R.blast == Blast::Spawned)
    if (explosion) game().spawn(explosion, transform().position(), transform().rotation());
  if constexpr (R.goes == Goes::Destroyed) game().destroy(object());
  if constexpr (R.goes == Goes::Released) remove_later(object(), lifetime);
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::fall() {
  // The shot body stops where it stands and falls there before it goes: a walker would carry on
  // and cross-fade its poses back over the fall.
  SceneObject* poses = &object();
  if (Enemy* walker = object().template get<Enemy>()) {
    walker->Down();
    if (SceneObject* m = walker->Myself.get()) poses = m;
  }
  // An empty name skips just the clip; the walker has already been stopped above.
  if (fallClip.empty()) return;
  if (ClipPlayer* clips = poses->template get<ClipPlayer>();
      !clips || !clips->cross_fade(fallClip, kFallFade))
    this->warn_once("fallClip", "no clip \"" + fallClip + "\" on the clip player of '" + poses->path() +
                                    "': the body goes without falling");
}

template <ClassName N>
[[gnu::used]] Routine Destructible<N>::rMesh() {
  // The handle is resolved again after the wait because the renderer may be gone by then.
  if (MeshRenderer* m = Mesh.get()) m->set_enabled(false);
  co_await seconds(kHideSeconds);
  if (MeshRenderer* m = Mesh.get()) m->set_enabled(true);
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::fade_pain() {
  // The last step may carry t to 0 or below, and alpha with it, which ends the drawing. From 2.5 s
  // the overlay stays opaque for 1.5 s, then fades over the final second.
  if (t > 0) {
    t -= game().time().delta_time;
    alpha = t;
  }
}

template <ClassName N>
[[gnu::used]] void Destructible<N>::draw_pain() {
  if (!(alpha > 0) || !damageTexture) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  Color before = gui.color;
  gui.color = Color{1, 1, 1, std::min(alpha, 1.0f)};
  gui.draw_texture(Rect{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)},
                   damageTexture);
  // The colour is shared GUI state, so whatever draws next would be tinted without this.
  gui.color = before;
}

SG_FAMILY(Destructible, kDestructibles);

// ---- BreakGlas_

void BreakGlas_::on_collision_enter(const Collision& c) {
  const float v = c.relative_velocity.length();
  // The latch is needed because destroy() leaves the object in place until the frame ends, and
  // further contacts can still arrive.
  if (broken_ || !(v > magnitudeCol)) return;
  broken_ = true;
  const Vec3 at = transform().position();
  game().destroy(object());
  // The shards take the pane's scale so that they fill the same space. They are spawned before the
  // query below, so their bodies can be pushed too.
  if (SceneObject* shards = game().spawn(brokenObject, at, transform().rotation()))
    shards->transform().set_local_scale(transform().local_scale());
  DamageEvents& events = game().shared<DamageEvents>();
  if (events.shattered) events.shattered(*this, v);
  if (!(radius > 0)) return;
  // The force grows with the impact: power 2 at 10 units/s pushes with 20.
  for (Collider* col : physics_of(game()).overlap_sphere(at, radius))
    if (RigidBody* body = col->attached_rigidbody())
      body->add_explosion_force(power * v, at, radius, upwards);
}

SG_COMPONENT(BreakGlas_);

}  // namespace sg
