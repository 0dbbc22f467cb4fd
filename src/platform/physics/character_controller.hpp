// The character controller: an upright capsule that game code moves with collision (see
// docs/physics.md, "Character controller").
#pragma once

#include <cstdint>

#include "platform/base/math.hpp"
#include "platform/physics/colliders.hpp"

namespace sg {

/// Which sides a character controller's move touched.
enum CollisionFlags : uint32_t {
  kCollidedNone = 0,
  kCollidedSides = 1,
  kCollidedAbove = 2,
  kCollidedBelow = 4
};

/// A vertical capsule moved by game code with collision: it slides along walls, climbs steps up to
/// `step_offset`, stands on slopes up to `slope_limit` degrees and never passes through colliders.
class CharacterController : public Collider {
 public:
  SG_FIELDS_BEGIN(CharacterController, Collider);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELD(float, height) = 2.0f;        ///< total height, caps included
  SG_FIELD(float, step_offset) = 0.3f;   ///< highest step climbed without jumping, units
  SG_FIELD(float, slope_limit) = 45.0f;  ///< steepest walkable slope, degrees
  SG_FIELD(float, skin_width) = 0.02f;   ///< gap kept between the capsule and what it touches, units

 private:
  SG_STATE(bool, grounded_) = false;           ///< the last move ended standing on something
  SG_STATE(uint32_t, flags_) = kCollidedNone;  ///< CollisionFlags of the last move
  SG_STATE(Vec3, velocity_);                   ///< of the last move, units/s
  SG_FIELDS_END();

 public:
  CharacterController() : Collider(Kind::Capsule) { controller_ = true; }
  /// Moves by `displacement` (world units) with collision; returns CollisionFlags of what was touched.
  uint32_t move(Vec3 displacement);
  /// Turns its object to world rotation `q`. The capsule stands upright whatever the rotation, so
  /// unlike a plain `set_rotation` this leaves the world's poses current (a crowd of walkers that
  /// turn every frame does not make every move re-read every pose).
  void turn(Quat q);
  /// Whether the last move ended standing on something.
  bool is_grounded() const { return grounded_; }
  /// The flags of the last move.
  uint32_t collision_flags() const { return flags_; }
  /// Velocity of the last move, units per second (game time).
  Vec3 velocity() const { return velocity_; }

  void on_created();
  static void describe(ClassBuilder<CharacterController>& c);
};

}  // namespace sg
