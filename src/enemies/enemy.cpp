/*
 * Walks enemies between random goals and keeps a spawner's area populated from the object pool. An
 * enemy's frame picks a goal, tests the ground, turns and then moves, carrying moveDirection and
 * fallvelocity over to the next frame. The spawner learns of a death only by finding that a spawn
 * has become inactive or is gone, which frees room for another. Since pooled enemies are reused,
 * on_created() has to undo what earlier frames changed.
 */
#include "enemies/enemy.hpp"

#include <algorithm>
#include <cmath>

#include "platform/base/math.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/physics.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Below this length a vector has no direction (normalizing gives zero).
constexpr float kNoDirection = 0.00001f;

// The length test avoids dividing by zero when the enemy stands on its goal.
Vec3 normalized_or_zero(Vec3 v) {
  float len = v.length();
  return len < kNoDirection ? Vec3::zero() : v * (1 / len);
}
}  // namespace

// ---- Enemy

void Enemy::on_created() {
  // A pooled enemy starts each life as it was first made (the pool leaves configured values alone).
  if (!made_) {
    made_ = true;
    start_ = {fallvelocity, moveDirection, targetPosition, timethink, state};
    return;
  }
  fallvelocity = start_.fallvelocity;
  moveDirection = start_.moveDirection;
  targetPosition = start_.targetPosition;
  timethink = start_.timethink;
  state = start_.state;
  // Without clearing down, a reused enemy would stay frozen, as on_frame() returns early on it.
  isGrounded = down = false;
}

void Enemy::on_first_frame() {
  // Configured handles are kept. Myself has to be filled first because the clip player is looked
  // up on it.
  if (!Myself) Myself = Handle<SceneObject>(&object());
  if (!characterController) characterController = Handle<CharacterController>(get<CharacterController>());
  if (ClipPlayer* clips = Myself->get<ClipPlayer>()) clips->play_queued(IdlePose);
}

void Enemy::on_frame() {
  Random& random = game().random();
  const float dt = game().time().delta_time;
  // timethink counts frames, not seconds: 100 to 499 of them, about 1.7 to 8.3 s at 60 frames per
  // second. The goal is a world position, not an offset from the enemy, and state becomes 0 (run)
  // or 1 (idle).
  if (timethink <= 0) {
    targetPosition =
        Vec3{static_cast<float>(random.range(-200, 200)), 0, static_cast<float>(random.range(-200, 200))};
    timethink = random.range(100, 500);
    state = random.range(0, 2);
  } else {
    --timethink;
  }
  // A downed enemy still counts down and draws from the game's shared Random above; testing this
  // earlier would change the numbers others get.
  if (down) return;
  isGrounded = GroundChecking();

  Transform& t = transform();
  const Vec3 at = t.position();
  // Levelling the goal with the enemy keeps the direction horizontal, so it neither tilts nor
  // climbs towards it.
  targetPosition.y = at.y;
  const Vec3 towards = normalized_or_zero(targetPosition - at);
  // Standing on the goal there is no direction to look along: the enemy keeps its heading.
  CharacterController* cc = characterController.get();
  if (towards.sqr_length() > 0) {
    Quat turned = nlerp_clamped(t.rotation(), Quat::look_rotation(towards), dt * kTurn);
    if (cc)
      cc->turn(turned);
    else
      t.set_rotation(turned);
  }

  ClipPlayer* clips = Myself ? Myself->get<ClipPlayer>() : nullptr;
  if (state == 0) {
    if (clips) clips->cross_fade(RunPose, kPoseFade);
    moveDirection = lerp(moveDirection, towards, std::clamp(dt * Slip, 0.0f, 1.0f));
  } else if (state == 1) {
    if (clips) clips->cross_fade(IdlePose, kPoseFade);
    moveDirection = Vec3::zero();
  }
  // Height is governed by fallvelocity alone, overwriting whatever the blend above left in y.
  moveDirection.y = fallvelocity;
  if (cc)
    cc->move(moveDirection * Speed * dt);
  else
    t.set_position(at + moveDirection * Speed * dt);
  // Added after the move, so speed gained now acts from the next frame.
  if (!isGrounded) fallvelocity += GravityMult * kFall * dt;
}

bool Enemy::GroundChecking() {
  Collider* col = get<Collider>();
  if (!col) return false;
  CharacterController* cc = characterController.get();
  if (cc && cc->is_grounded()) return true;
  // The ray starts at the centre of the bounds, so DistanceToGround has to cover half the body's
  // height. With 1 unit from centre to ground and a value of 1, the 1.1 ray reaches the floor.
  return physics_of(game())
      .raycast(col->bounds().center(), Vec3{0, -1, 0}, DistanceToGround + 0.1f)
      .has_value();
}

SG_COMPONENT(Enemy);

// ---- EnemySpawner_pool

void EnemySpawner_pool::on_first_frame() {
  indexSpawn = game().random().range(0, static_cast<int>(Objectman.size()));
  // Starting the clock here makes the first spawn wait TimeSpawn as well.
  timetemp = game().time().time;
}

void EnemySpawner_pool::on_frame() {
  Transform& t = transform();
  const Vec3 scale = t.local_scale();
  const Vec3 centre = t.position();
  OnActive = !PlayerEnter;
  if (PlayerEnter)
    game().each_with_tag(player_tag_(PlayerTag), [&](SceneObject& p) {
      if (distance(p.transform().position(), centre) < scale.x) OnActive = true;
      return !OnActive;  // one near is enough
    });
  if (!OnActive) return;

  // Recounted before the limit is tested, so a place freed by a death is usable in the same frame.
  ObjectExistCheck();
  if (indexSpawn < 0 || indexSpawn >= static_cast<int>(Objectman.size())) {
    warn_once("Objectman", "Objectman has no template to spawn: nothing is spawned");
    return;
  }
  const TemplateRef& pick = Objectman[static_cast<size_t>(indexSpawn)];
  if (!pick) {
    warn_once("Objectman",
              "Objectman has an empty slot at " + std::to_string(indexSpawn) + ": spawning stops");
    return;
  }
  if (ObjectsNumber >= MaxObject) return;
  const double now = game().time().time;
  // The clock stands still while the area is full, so a freed place may be filled at once if
  // TimeSpawn has already passed.
  if (!(now > timetemp + TimeSpawn)) return;

  timetemp = now;
  Random& random = game().random();
  // t() truncates towards zero; a range with equal ends gives its lower end.
  const int x = random.range(-static_cast<int>(scale.x * 0.5f), static_cast<int>(scale.x * 0.5f));
  // A scale of 5 gives the ends -2 and 2, and with the upper one exclusive the offset is -2 to 1.
  const int z = random.range(static_cast<int>(scale.z * -0.5f), static_cast<int>(scale.z * 0.5f));
  const Vec3 at = DetectGround(centre + Vec3{static_cast<float>(x), 0, static_cast<float>(z)});
  if (SceneObject* o = pool_of(game()).acquire(pick, at, Quat::identity())) {
    // The pool can hand back an object already listed; a second entry would count it twice against
    // MaxObject.
    if (std::find(spawnList.begin(), spawnList.end(), Handle<SceneObject>(o)) == spawnList.end())
      spawnList.emplace_back(o);
    ++ObjectsNumber;
    indexSpawn = random.range(0, static_cast<int>(Objectman.size()));
  }
}

void EnemySpawner_pool::ObjectExistCheck() {
  // A spawn that went back to the pool waits there inactive: it is not alive.
  ObjectsNumber =
      static_cast<int>(std::count_if(spawnList.begin(), spawnList.end(), [](const Handle<SceneObject>& h) {
        SceneObject* o = h.get();
        return o && o->active_self();
      }));
}

Vec3 EnemySpawner_pool::DetectGround(Vec3 p) {
  // Only ground below the start is found, so the spawner must sit above it; on a miss the enemy
  // appears at p itself.
  auto hit = physics_of(game()).raycast(p, Vec3{0, -1, 0}, kGroundReach);
  return hit ? hit->point : p;
}

SG_COMPONENT(EnemySpawner_pool);

}  // namespace sg
