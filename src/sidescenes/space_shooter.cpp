/*
 * Runs a small shooter and its scenery, with hazards, shots and explosions taken from an object
 * pool. GameController's routine spawns the waves, while the ships fire and steer inside a
 * Boundary. DestroyByContact reports points and the player's death to the GameController it found
 * by tag on its first frame, then returns both objects to the pool. GameOver() raises a flag that
 * the wave routine reads between waves; the routine then allows the restart on_frame() waits for.
 * BGScroller and Waves compute their positions from the game time and a stored rest position, so
 * errors do not add up.
 */
#include "sidescenes/space_shooter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "enemies/enemy.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "sidescenes/side_scene_events.hpp"

namespace sg {

// ---- Boundary

Vec3 Boundary::clamp(Vec3 p) const {
  // std::clamp needs a low bound that is not above the high one, hence the max: with xMin 5 and
  // xMax -5, x is pinned to 5. The height is replaced, so whatever is clamped stays at y = 0.
  return {std::clamp(p.x, xMin, std::max(xMin, xMax)), 0, std::clamp(p.z, zMin, std::max(zMin, zMax))};
}

std::optional<Resolver<Boundary>> FieldCodec<Boundary>::decode(const Value& v, DecodeContext&,
                                                               std::string& expected) {
  static constexpr std::array<const char*, 4> kNames{"xMin", "xMax", "zMin", "zMax"};
  const char* kExpected = "a map of four numbers {\"xMin\", \"xMax\", \"zMin\", \"zMax\"}";
  // Exactly four members, together with the four names looked up below, leaves no room for a
  // misspelt or extra name.
  if (!v.is_map() || v.members.size() != kNames.size()) return expected = kExpected, std::nullopt;
  std::array<float, 4> n{};
  for (size_t i = 0; i < kNames.size(); ++i) {
    const Value* m = v.find(kNames[i]);
    if (!m || !m->is_number() || !std::isfinite(m->number)) return expected = kExpected, std::nullopt;
    n[i] = static_cast<float>(m->number);
  }
  return detail::constant(Boundary{n[0], n[1], n[2], n[3]});
}

Value FieldCodec<Boundary>::encode(const Boundary& b) {
  return Value::map({{"xMin", Value::of(b.xMin)},
                     {"xMax", Value::of(b.xMax)},
                     {"zMin", Value::of(b.zMin)},
                     {"zMax", Value::of(b.zMax)}});
}

namespace {
/// A wait as a routine may take it: one that is no number or negative waits none (said once).
float wait_of(const Component& c, float seconds, const char* field) {
  // NaN fails the test too, so a routine or a delayed release is not handed a wait that could not
  // end.
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  c.warn_once(
      field, std::string(field) + " is " + std::to_string(seconds) + ", not a length of time; it waits none");
  return 0;
}

/// Takes a copy of `t` from the pool at the pose of `at`. No `t` is no gun; a gun without its spawn
/// point is said once under `field`.
SceneObject* fire(Component& c, const TemplateRef& t, const Handle<SceneObject>& at, const char* field) {
  if (!t) return nullptr;
  if (!at) {
    c.warn_once(field, std::string(field) + "Spawn is not set; nothing is fired");
    return nullptr;
  }
  // The callers test the result, so a gun that fired nothing also makes no sound.
  return pool_of(c.game()).acquire(t, at->transform().position(), at->transform().rotation());
}

void play_own_sound(Component& c) {
  if (AudioSource* a = c.get<AudioSource>()) a->play();
}

/// The roll of a ship moving sideways at `vx`: `tilt` degrees per unit of speed, about its forward axis.
Quat roll(float vx, float tilt) { return Quat::euler({0, 0, -vx * tilt}); }

/// The object a collider belongs to as the pool sees it: the root of its copy.
SceneObject& copy_root(Collider& c) { return c.transform().root().object(); }
}  // namespace

// ---- GameController

void GameController::describe(ClassBuilder<GameController>& c) {
  c.action("AddScore", &GameController::AddScore).action("GameOver", &GameController::GameOver);
}

void GameController::on_first_frame() {
  // Reset before the routine starts, which raises `wave` first and so announces its first wave as
  // 1.
  gameOver = false, restart = false, score = 0, wave = 0;
  if (Label* l = restartText.get()) l->text.clear();
  if (Label* l = gameOverText.get()) l->text.clear();
  show_score();
  start_routine(SpawnWaves());
}

void GameController::on_frame() {
  if (restart && game().input().key_down(kRestartKey)) {
    tell_side_scene(*this, [] { return std::string("restart"); });
    // Cleared before the load, so a second key press cannot ask for it again; the wave routine has
    // already ended by now.
    restart = false;
    game().load_scene(game().scene_index());
  }
}

void GameController::show_score() {
  if (Label* l = scoreText.get())
    l->text = "Score: " + std::to_string(score);
  else
    warn_once("scoreText", "scoreText is not set; the score is not shown");
}

void GameController::AddScore(int newScoreValue) {
  score += newScoreValue;
  show_score();
}

void GameController::GameOver() {
  if (Label* l = gameOverText.get()) l->text = "Game Over!";
  // Tested before the flag is set, so a second call writes the text again but tells the listeners
  // nothing.
  if (!gameOver) tell_side_scene(*this, [&] { return "game over, score " + std::to_string(score); });
  gameOver = true;
}

Routine GameController::SpawnWaves() {
  co_await seconds(wait_of(*this, startWait, "startWait"));
  for (;;) {
    ++wave;
    tell_side_scene(*this, [&] { return "wave " + std::to_string(wave); });
    if (hazards.empty()) warn_once("hazards", "hazards is empty; its waves bring nothing");
    for (int i = 0; i < hazardCount; ++i) {
      if (!hazards.empty()) {
        Random& r = game().random();
        const TemplateRef& t = hazards[static_cast<size_t>(r.range(0, static_cast<int>(hazards.size())))];
        Vec3 at{r.range(-spawnValues.x, spawnValues.x), spawnValues.y, spawnValues.z};
        if (t)
          pool_of(game()).acquire(t, at, Quat::identity());
        else
          warn_once("hazards entry", "hazards has an empty entry; it brings nothing");
      }
      // Waits after the last hazard too, and even when nothing could be spawned, so a wave keeps
      // its length with empty hazards.
      co_await seconds(wait_of(*this, spawnWait, "spawnWait"));
    }
    co_await seconds(wait_of(*this, waveWait, "waveWait"));
    // The loop looks at the flag only here, so a wave under way is spawned to its end. With
    // hazardCount 10, spawnWait 0.5 and waveWait 4, the restart prompt can come about 9 seconds
    // after the game is over.
    if (gameOver) {
      if (Label* l = restartText.get()) l->text = "Press 'R' for Restart";
      restart = true;
      tell_side_scene(*this, [] { return std::string("press R to restart"); });
      co_return;
    }
  }
}

SG_COMPONENT(GameController);

// ---- The ships

void PlayerController::on_frame() {
  const Input& in = game().input();
  float now = static_cast<float>(game().time().time);
  // The next shot is timed from this one, so holding the button fires at most once per fireRate
  // seconds; the time is used up even when fire() finds no gun.
  if (in.button("Fire1") && now > nextFire) {
    nextFire = now + fireRate;
    if (fire(*this, shot, shotSpawn, "shot")) play_own_sound(*this);
  }
}

void PlayerController::on_physics_step() {
  const Input& in = game().input();
  Vec3 v = Vec3{in.axis("Horizontal"), 0, in.axis("Vertical")} * speed;
  // A dynamic body is moved through its velocity; without one, or with a kinematic one, the ship
  // is moved by hand for this step.
  RigidBody* rb = get<RigidBody>();
  if (rb && !rb->is_kinematic)
    rb->set_velocity(v);
  else
    transform().set_position(transform().position() + v * game().time().delta());
  // Clamped after the move, so in both cases the ship ends the step inside the boundary.
  transform().set_position(boundary.clamp(transform().position()));
  // The roll follows the input speed: at 5 units per second sideways and a tilt of 4, the ship
  // rolls by -20 degrees.
  transform().set_rotation(roll(v.x, tilt));
}

void WeaponController::on_frame() {
  m_timer += game().time().delta_time;
  if (m_timer < fireRate) return;
  if (fire(*this, shot, shotSpawn, "shot")) play_own_sound(*this);
  // The time beyond fireRate is dropped, so shots fall on frames: with fireRate 1.5 and frames of
  // 0.4 seconds, one comes every 1.6 seconds.
  m_timer = 0;
}

float EvasiveManeuver::random_in(Vec2 range) { return game().random().range(range.x, range.y); }

void EvasiveManeuver::on_first_frame() {
  RigidBody* rb = get<RigidBody>();
  // Kept as the forward speed for good, since each physics step writes it back. A Mover on the
  // same object has to set its velocity before this line for its speed to be kept.
  currentSpeed = rb ? rb->velocity().z : 0;
  targetManeuver = 0;
  start_routine(Evade());
}

Routine EvasiveManeuver::Evade() {
  co_await seconds(wait_of(*this, random_in(startWait), "startWait"));
  for (;;) {
    // A ship at x = 4 that draws 3 gets the target -3; it holds that for maneuverTime, then aims
    // for 0 during maneuverWait.
    float side = transform().position().x >= 0 ? -1.0f : 1.0f;  // toward the centre line
    targetManeuver = game().random().range(1.0f, dodge) * side;
    co_await seconds(wait_of(*this, random_in(maneuverTime), "maneuverTime"));
    targetManeuver = 0;
    co_await seconds(wait_of(*this, random_in(maneuverWait), "maneuverWait"));
  }
}

void EvasiveManeuver::on_physics_step() {
  RigidBody* rb = get<RigidBody>();
  if (!rb) {
    warn_once("body", "its object has no RigidBody; it does not steer");
    return;
  }
  float x = rb->velocity().x;
  float step = smoothing * game().time().delta();
  // Moves x toward the target by at most one step and stops there: with a step of 0.15 and a
  // target of -3, 0 becomes -0.15, and -2.9 becomes -3 instead of swinging past it.
  x = x < targetManeuver ? std::min(x + step, targetManeuver) : std::max(x - step, targetManeuver);
  rb->set_velocity({x, 0, currentSpeed});
  transform().set_position(boundary.clamp(transform().position()));
  transform().set_rotation(roll(x, tilt));
}

// The velocity is set once, along the direction faced on the first frame; turning the object later
// does not steer it.
void Mover::on_first_frame() {
  if (RigidBody* rb = get<RigidBody>())
    rb->set_velocity(transform().forward() * speed);
  else
    warn_once("body", "its object has no RigidBody; it does not move");
}

SG_COMPONENT(PlayerController);
SG_COMPONENT(WeaponController);
SG_COMPONENT(EvasiveManeuver);
SG_COMPONENT(Mover);

// ---- Hits and returns

void DestroyByContact::on_first_frame() {
  SceneObject* o = game().find_with_tag(kGameControllerTag);
  // Without a controller the handle stays null: hits still explode and return to the pool, but
  // score nothing.
  gameController = Handle<GameController>(o ? o->get<GameController>() : nullptr);
  if (!gameController) game().log().log("Cannot find 'GameController' script");
}

void DestroyByContact::on_trigger_enter(Collider& other) {
  SceneObject& them = copy_root(other);
  // Shots and hazards lie inside the boundary's trigger, and hazards may touch each other; neither
  // contact is a hit.
  if (them.compare_tag(kBoundaryTag) || them.compare_tag(kEnemyTag)) return;
  ObjectPool& pool = pool_of(game());
  if (explosion) pool.acquire(explosion, transform().position(), transform().rotation());
  GameController* gc = gameController.get();
  bool player = them.compare_tag(kPlayerTag);
  if (player) {
    if (playerExplosion)
      pool.acquire(playerExplosion, them.transform().position(), them.transform().rotation());
    if (gc) gc->GameOver();
  }
  // Comes after GameOver(), so the game over message carries the score without this hit's points.
  if (gc) gc->AddScore(scoreValue);
  tell_side_scene(*this, [&] {
    return "hit by '" + them.name() + "', +" + std::to_string(scoreValue) +
           (gc ? " (score " + std::to_string(gc->score) + ")" : " (no GameController: not scored)");
  });
  // Released last, because the explosions and the message above still read the poses and the name.
  // The roots go back, not the child that carried the collider.
  pool.release(them);
  pool.release(object().transform().root().object());
}

void DestroyByBoundary::on_trigger_exit(Collider& other) { pool_of(game()).release(copy_root(other)); }

SG_COMPONENT(DestroyByContact);
SG_COMPONENT(DestroyByBoundary);

template <ClassName N>
[[gnu::used]] void PoolReturn<N>::on_first_frame() {
  // A lifetime that is negative or no number becomes 0, so the object goes back without a delay.
  pool_of(game()).release(object(), wait_of(*this, lifetime, "lifetime"));
}

SG_FAMILY(PoolReturn, kPoolReturns);

// ---- Scenery and pickups

void BGScroller::on_first_frame() { startPosition = transform().position(); }

void BGScroller::on_frame() {
  if (!(tileSizeZ > 0) || !std::isfinite(scrollSpeed)) {
    warn_once("tileSizeZ", "tileSizeZ must be a length above 0; the background stands");
    return;
  }
  double z = std::fmod(game().time().time * scrollSpeed, static_cast<double>(tileSizeZ));
  // fmod keeps the sign of its first argument, so a negative scrollSpeed needs this shift: -2.5
  // with tiles of 30 becomes 27.5, and the offset stays between 0 and the tile length.
  if (z < 0) z += tileSizeZ;
  transform().set_position(startPosition + Vec3{0, 0, static_cast<float>(z)});
}

void Waves::on_created() {
  MeshRenderer* r = get<MeshRenderer>();
  if (!r || !r->mesh.asset) return;
  // Deforms a copy of its own, so other objects that use the same mesh asset keep their shape.
  mesh_ = std::make_shared<Mesh>(*r->mesh.asset);
  r->mesh = MeshRef(mesh_, r->mesh.name);
}

void Waves::on_frame() {
  if (!mesh_) {
    warn_once("mesh", "its object has no MeshRenderer with a mesh; there is nothing to deform");
    return;
  }
  // The rest positions are taken once, before the first deformation; starting from the last
  // frame's vertices would let the waves pile up.
  if (height_.empty())
    for (const Mesh::Vertex& v : mesh_->vertices) height_.push_back(v.position);
  float time = static_cast<float>(game().time().time);
  for (size_t i = 0; i < height_.size(); ++i) {
    Vec3 p = height_[i];
    p.y += std::sin(time * speed + p.x + p.y + p.z) * scale +
           perlin_noise(p.x, p.y + std::sin(time * 0.1f)) * power;
    mesh_->vertices[i].position = p;
  }
  // Normals again: the sum of the faces' normals around each vertex.
  for (Mesh::Vertex& v : mesh_->vertices) v.normal = {};
  for (size_t t = 0; t + 2 < mesh_->indices.size(); t += 3) {
    Mesh::Vertex* tri[3] = {&mesh_->vertices[mesh_->indices[t]], &mesh_->vertices[mesh_->indices[t + 1]],
                            &mesh_->vertices[mesh_->indices[t + 2]]};
    // The cross product is left unnormalized, so its length grows with the face's area and larger
    // faces weigh more in the vertex normal.
    Vec3 n = cross(tri[1]->position - tri[0]->position, tri[2]->position - tri[0]->position);
    for (Mesh::Vertex* v : tri) v->normal += n;
  }
  for (Mesh::Vertex& v : mesh_->vertices) v.normal = v.normal.normalized();
  mesh_->compute_bounds();
  ++mesh_->revision;
}

void count_coin(Component& coin) {
  SceneObject* o = coin.game().find_with_tag(kGameControllerTag);
  GameController* gc = o ? o->get<GameController>() : nullptr;
  if (gc) gc->AddScore(1);
  tell_side_scene(
      coin, [&] { return gc ? "coin (score " + std::to_string(gc->score) + ")" : std::string("coin"); });
}

void Coin::on_trigger_enter(Collider& other) {
  // The tag may sit on the root or on the object that carries the collider, so a player placed
  // under an untagged parent still counts.
  if (copy_root(other).compare_tag(kPlayerTag) || other.object().compare_tag(kPlayerTag)) count_coin(*this);
}

SG_COMPONENT(BGScroller);
SG_COMPONENT(Waves);
SG_COMPONENT(Coin);

// ---- Perlin noise (the improved noise of 2002, in 2D)

namespace {
// Starts as 0 to 255 in order and is only ever changed by swaps, so each value stays in the table
// exactly once. It is built at compile time.
constexpr std::array<uint8_t, 256> kPermutation = [] {
  std::array<uint8_t, 256> p{};
  uint32_t s = 2166136261u;
  for (int i = 0; i < 256; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  for (int i = 255; i > 0; --i) {  // a fixed shuffle, so the noise is the same in every run
    s = s * 16777619u ^ static_cast<uint32_t>(i);
    int j = static_cast<int>(s % static_cast<uint32_t>(i + 1));
    std::swap(p[static_cast<size_t>(i)], p[static_cast<size_t>(j)]);
  }
  return p;
}();
// The mask also brings negative indices into range, -1 to 255, so the noise repeats every 256
// units.
int perm(int i) { return kPermutation[static_cast<size_t>(i & 255)]; }
// Runs from 0 to 1 with a slope of 0 at both ends, so neighbouring cells join without a crease;
// fade(0.5) is 0.5.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low two bits pick one of four diagonal gradients, and the result is its dot product with the
// offset from the corner.
float grad(int hash, float x, float y) {
  switch (hash & 3) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    default:
      return -x - y;
  }
}
}  // namespace

float perlin_noise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  float fx = std::floor(x), fy = std::floor(y);
  int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  x -= fx, y -= fy;
  float u = fade(x), v = fade(y);
  // Hashes the corner columns xi and xi + 1 together with the row; adding 1 to a or b below gives
  // the corner one row up.
  int a = perm(xi) + yi, b = perm(xi + 1) + yi;
  // Blends the four corners along x, then along y. At whole-number coordinates the offset to the
  // one corner that counts is 0, so n is 0 and the result is 0.5.
  float n = lerp(lerp(grad(perm(a), x, y), grad(perm(b), x - 1, y), u),
                 lerp(grad(perm(a + 1), x, y - 1), grad(perm(b + 1), x - 1, y - 1), u), v);
  return std::clamp((n + 1) * 0.5f, 0.0f, 1.0f);  // from -1..1 to 0..1
}

}  // namespace sg
