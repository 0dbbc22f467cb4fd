// Wandering enemies on the character controller, and the spawner that places them on the ground
// near the player through the object pool. The spawner counts as alive the spawns that exist and
// are active (one back in the pool is not) and keeps each object once in `spawnList`, so a copy the
// pool hands out again does not grow it.
#pragma once

#include <string>
#include <vector>

#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// The tag of the enemies' objects.
inline constexpr char kEnemyTag[] = "Enemy";

/// Walks towards a goal drawn anywhere in the square -200..199 (world X and Z) or stands, deciding
/// again every 100 to 499 frames; falls while not grounded.
class Enemy : public Component {
 public:
  SG_FIELDS_BEGIN(Enemy);
  SG_FIELD(float, GravityMult) = 1;       ///< multiplier of the fall acceleration
  SG_FIELD(float, Slip) = 10;             ///< rate at which the walking direction turns to the goal, 1/s
  SG_FIELD(float, fallvelocity) = 0;      ///< vertical speed factor (negative = down)
  SG_FIELD(Vec3, moveDirection);          ///< walking direction (horizontal) and fall factor (vertical)
  SG_FIELD(Handle<SceneObject>, Myself);  ///< carries the clip player of the poses; own object when unset
  SG_FIELD(float, Speed) = 3;             ///< movement speed factor
  SG_FIELD(std::vector<AudioClipRef>, footstepSound);  ///< not played here
  SG_FIELD(Vec3, targetPosition);                      ///< goal point, world space
  SG_FIELD(int, timethink) = 0;                        ///< frames left before the next decision
  SG_FIELD(std::string, RunPose) = "Run";
  SG_FIELD(std::string, IdlePose) = "Idle";
  SG_FIELD(int, state) = 0;  ///< 0 walk to the goal, 1 stand, other values keep the direction
  SG_FIELD(Handle<CharacterController>, characterController);  ///< own when unset
  SG_FIELD(float,
           DistanceToGround) = 0.1f;   ///< reach of the ground ray below the collider's centre, minus 0.1
  SG_STATE(bool, isGrounded) = false;  ///< the last ground check
  SG_STATE(bool, down) = false;        ///< shot: it stays where it fell (see Down)
  SG_FIELDS_END();

  /// The fall acceleration before `GravityMult`, units per second per second.
  static constexpr float kFall = -90;
  /// Turning rate towards the goal, 1/s; seconds of the cross-fade between poses.
  static constexpr float kTurn = 5, kPoseFade = 0.3f;

  void on_created();
  void on_first_frame();
  void on_frame();
  /// Whether the enemy stands on something (see the class comment).
  bool GroundChecking();
  /// Shot: from now on it neither moves, turns nor changes its pose (a fall clip plays undisturbed),
  /// until the pool hands it out again. It still keeps its clock of decisions, drawing what a walker
  /// draws, so one going down leaves the course of the rest of the run as it was.
  void Down() { down = true; }

 private:
  // What a pooled enemy starts each life with (its own state when first made).
  struct Start {
    float fallvelocity;
    Vec3 moveDirection, targetPosition;
    int timethink, state;
  };
  Start start_{};
  bool made_ = false;
};

/// Spawns copies of its templates on the ground inside its rectangle (position and local scale X, Z)
/// every `TimeSpawn` seconds while the player is within local scale X of it, up to `MaxObject` alive.
class EnemySpawner_pool : public Component {
 public:
  SG_FIELDS_BEGIN(EnemySpawner_pool);
  SG_FIELD(std::vector<TemplateRef>, Objectman);  ///< enemy templates
  SG_FIELD(float, TimeSpawn) = 3;                 ///< seconds of game time between spawns
  SG_FIELD(int, MaxObject) = 10;                  ///< most spawns alive at once
  SG_FIELD(std::string, PlayerTag) = kPlayerTag;
  SG_FIELD(bool, PlayerEnter) = true;                     ///< spawn only while the player is near
  SG_STATE(double, timetemp) = 0;                         ///< game time of the last spawn
  SG_STATE(int, indexSpawn) = 0;                          ///< template of the next spawn
  SG_STATE(std::vector<Handle<SceneObject>>, spawnList);  ///< each spawned object once (see spawned)
  SG_STATE(bool, OnActive) = false;                       ///< whether it may spawn this frame
  SG_STATE(int, ObjectsNumber) = 0;                       ///< spawns alive
  SG_FIELDS_END();

  /// How far down the ground is looked for, units.
  static constexpr float kGroundReach = 1000;

  void on_first_frame();
  void on_frame();
  /// Recounts `ObjectsNumber`.
  void ObjectExistCheck();
  /// The ground point below `p` (or `p` when there is nothing below it).
  Vec3 DetectGround(Vec3 p);

 private:
  NameOf player_tag_;  // PlayerTag, interned once
};

}  // namespace sg
