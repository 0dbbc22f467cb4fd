// The space shooter: a ship seen from above moves on the x-z plane and shoots up the screen; waves of
// hazards (rocks and enemy ships with guns) come from the far edge; a hit destroys both objects and
// scores; a hazard that reaches the player ends the game, which restarts on R. Every moving object
// (shots, hazards, explosions) is taken from the object pool by its template and given back to it.
// Also here: a scrolling background, a wave-deformed surface and a coin pickup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/classes/family.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Collider;
class Label;
class RigidBody;

/// The play area: x from `xMin` to `xMax`, z from `zMin` to `zMax`. In scene data
/// {"xMin": -6, "xMax": 6, "zMin": -4, "zMax": 8}.
struct Boundary {
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
  /// `p` held inside the area, on the plane (y = 0).
  Vec3 clamp(Vec3 p) const;
};
/// A second record of the same four numbers (scenes may carry one; nothing reads it).
struct Boundaryy : Boundary {};

template <>
struct FieldCodec<Boundary> {
  static std::string type_name() { return "boundary"; }
  static std::optional<Resolver<Boundary>> decode(const Value& v, DecodeContext&, std::string& expected);
  static Value encode(const Boundary& b);
};

/// Tags the shooter's objects carry.
inline constexpr char kGameControllerTag[] = "GameController";
inline constexpr char kBoundaryTag[] = "Boundary";
/// The key that restarts the game once it is over.
inline constexpr char kRestartKey[] = "R";

/// Runs the waves and keeps the score. On its first frame: the score 0, the labels cleared, then
/// waves: after `startWait`, `hazardCount` hazards a wave (each a template of `hazards` picked at
/// random, at a random x within ±`spawnValues.x`, at `spawnValues.z`), `spawnWait` apart, then
/// `waveWait`, until the game is over; then it offers the restart, which R makes (the scene again).
class GameController : public Component {
 public:
  SG_FIELDS_BEGIN(GameController);
  SG_FIELD(std::vector<TemplateRef>, hazards);
  SG_FIELD(Vec3, spawnValues);
  SG_FIELD(int, hazardCount) = 0;
  SG_FIELD(float, spawnWait) = 0;  ///< seconds between hazards
  SG_FIELD(float, startWait) = 0;  ///< seconds before the first wave
  SG_FIELD(float, waveWait) = 0;   ///< seconds after a wave
  SG_FIELD(Handle<Label>, scoreText);
  SG_FIELD(Handle<Label>, restartText);
  SG_FIELD(Handle<Label>, gameOverText);
  SG_STATE(bool, gameOver) = false;
  SG_STATE(bool, restart) = false;
  SG_STATE(int, score) = 0;
  SG_STATE(int, wave) = 0;  ///< waves begun
  SG_FIELDS_END();

  static void describe(ClassBuilder<GameController>& c);
  void on_first_frame();
  void on_frame();
  /// Adds to the score and shows it.
  void AddScore(int newScoreValue);
  /// Shows "Game Over!"; the wave in progress still finishes.
  void GameOver();

 private:
  Routine SpawnWaves();
  void show_score();
};

/// The player's ship: "Horizontal" and "Vertical" move it at `speed` within `boundary`, rolled by
/// `tilt` degrees per unit of sideways speed; holding "Fire1" fires `shot` from `shotSpawn` every
/// `fireRate` seconds (without a `shot` it has no gun: the lap run's runner).
class PlayerController : public Component {
 public:
  SG_FIELDS_BEGIN(PlayerController);
  SG_FIELD(float, speed) = 10;
  SG_FIELD(float, tilt) = 4;
  SG_FIELD(Boundary, boundary);
  SG_FIELD(TemplateRef, shot);
  SG_FIELD(Handle<SceneObject>, shotSpawn);
  SG_FIELD(float, fireRate) = 0.25f;  ///< seconds between shots
  SG_STATE(float, nextFire) = 0;      ///< game time of the next shot allowed
  SG_FIELDS_END();
  void on_frame();
  void on_physics_step();
};

/// An enemy's gun: fires `shot` from `shotSpawn` every `fireRate` seconds.
class WeaponController : public Component {
 public:
  SG_FIELDS_BEGIN(WeaponController);
  SG_FIELD(TemplateRef, shot);
  SG_FIELD(Handle<SceneObject>, shotSpawn);
  SG_FIELD(float, fireRate) = 1;
  SG_FIELD(float, delay) = 0;  ///< kept for the scenes that set it; the gun does not wait for it
  SG_STATE(float, m_timer) = 0;
  SG_FIELDS_END();
  void on_first_frame() { m_timer = 0; }
  void on_frame();
};

/// An enemy ship's steering: after a random start wait, it dodges sideways toward the centre line
/// by up to `dodge`, for a random time, then flies straight for a random time, and so on, keeping
/// its forward speed, within `boundary`.
class EvasiveManeuver : public Component {
 public:
  SG_FIELDS_BEGIN(EvasiveManeuver);
  SG_FIELD(Boundary, boundary);
  SG_FIELD(float, tilt) = 10;
  SG_FIELD(float, dodge) = 5;
  SG_FIELD(float, smoothing) = 7.5f;
  SG_FIELD(Vec2, startWait){0.5f, 1};  ///< seconds: least and most
  SG_FIELD(Vec2, maneuverTime){1, 2};
  SG_FIELD(Vec2, maneuverWait){1, 2};
  SG_STATE(float, currentSpeed) = 0;
  SG_STATE(float, targetManeuver) = 0;
  SG_FIELDS_END();
  void on_first_frame();
  void on_physics_step();

 private:
  Routine Evade();
  float random_in(Vec2 range);
};

/// Flies its object straight: on its first frame its body's velocity becomes its forward direction
/// times `speed`.
class Mover : public Component {
 public:
  SG_FIELDS_BEGIN(Mover);
  SG_FIELD(float, speed) = 0;
  SG_FIELDS_END();
  void on_first_frame();
};

/// On a hazard: whatever else enters its trigger (but the play area and other enemies) is hit: the
/// explosion, the player's explosion and the game's end if it was the player, the score, and both
/// objects back to the pool.
class DestroyByContact : public Component {
 public:
  SG_FIELDS_BEGIN(DestroyByContact);
  SG_FIELD(TemplateRef, explosion);
  SG_FIELD(TemplateRef, playerExplosion);
  SG_FIELD(int, scoreValue) = 0;
  SG_FIELD(Handle<GameController>, gameController);  ///< found by its tag on the first frame
  SG_FIELDS_END();
  void on_first_frame();
  void on_trigger_enter(Collider& other);
};

/// On the play area's box: whatever leaves it goes back to the pool.
class DestroyByBoundary : public Component {
 public:
  void on_trigger_exit(Collider& other);
};

/// One row per class: what gives its object back to the pool on a timer.
struct PoolReturnRow {
  const char* name;
};

// clang-format off
inline constexpr PoolReturnRow kPoolReturns[] = {
  {.name = "DestroyByTime"},
  {.name = "addToPool"},
};
// clang-format on

/// Gives its object back to the pool `lifetime` seconds of game time after each time it is handed
/// out (its first frame in each use).
template <ClassName N>
class PoolReturn : public Component {
  static constexpr const PoolReturnRow& R = row_named(kPoolReturns, N.view());

 public:
  SG_FIELDS_BEGIN(PoolReturn);
  SG_FIELD(float, lifetime) = 2;  ///< seconds
  SG_FIELDS_END();
  void on_first_frame();
};

/// Scrolls its object along z: the start position plus game time × `scrollSpeed`, wrapped into one
/// tile of `tileSizeZ`.
class BGScroller : public Component {
 public:
  SG_FIELDS_BEGIN(BGScroller);
  SG_FIELD(float, scrollSpeed) = 0;
  SG_FIELD(float, tileSizeZ) = 0;
  SG_STATE(Vec3, startPosition);
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();
};

/// Deforms its own mesh into waves every frame: each vertex rises by sin(time × `speed` + x + y + z)
/// × `scale` plus 2D Perlin noise × `power`. The mesh is the renderer's own copy.
class Waves : public Component {
 public:
  SG_FIELDS_BEGIN(Waves);
  SG_FIELD(float, scale) = 10;
  SG_FIELD(float, speed) = 1;
  SG_FIELD(float, power) = 0.3f;
  SG_FIELDS_END();
  void on_created();
  void on_frame();

 private:
  std::shared_ptr<Mesh> mesh_;  // the renderer's own copy, deformed
  std::vector<Vec3> height_;    // the vertex positions as first read
};

/// A pickup: a collider tagged "Player" entering its trigger counts a coin. The coin stays.
class Coin : public Component {
 public:
  void on_trigger_enter(Collider& other);
};

/// The score of the shooter's coins: one coin counted. (The seam where the shared score counts of
/// the levels take over: until then the scene's GameController keeps the score.)
void count_coin(Component& coin);

/// 2D Perlin noise in [0, 1].
float perlin_noise(float x, float y);

}  // namespace sg
