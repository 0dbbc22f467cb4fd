// The 3D physics world of a game, on Bullet: a System stepped by the game and a service reached
// through `physics_of`. It keeps the live colliders and bodies, steps them, delivers their contacts
// and answers ray and overlap queries. The components are in colliders.hpp, rigid_body.hpp and
// character_controller.hpp; the query types in queries.hpp, the contact ones in contacts.hpp.
//
// Ray casts are exact: Bullet's broad phase picks the candidates, then each collider kind answers
// with its own analytic test in double precision (triangle meshes use Bullet's mesh tree to find the
// triangles and a double-precision triangle test). See docs/physics.md for the rules in full.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/contacts.hpp"
#include "platform/physics/queries.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

/// Number of physics layers (an object's layer is 0..31).
inline constexpr int kLayerCount = 32;

/// The physics world of one game.
class Physics : public System {
 public:
  explicit Physics(Game& game);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // ----- Queries (triggers are skipped unless QueryOptions::hit_triggers is set)
  /// The nearest hit along a ray from `origin` in direction `dir` (normalised here; zero gives no
  /// hit) within `max_distance`, among colliders on layers in `layer_mask`.
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 dir, float max_distance,
                                    uint32_t layer_mask = kAllLayers);
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 dir, float max_distance, const QueryOptions& q);
  /// Every hit along the ray (one per collider), nearest first.
  std::vector<RaycastHit> raycast_all(Vec3 origin, Vec3 dir, float max_distance,
                                      uint32_t layer_mask = kAllLayers);
  std::vector<RaycastHit> raycast_all(Vec3 origin, Vec3 dir, float max_distance, const QueryOptions& q);
  /// Every collider touching the sphere, in no particular order.
  std::vector<Collider*> overlap_sphere(Vec3 center, float radius, uint32_t layer_mask = kAllLayers);
  std::vector<Collider*> overlap_sphere(Vec3 center, float radius, const QueryOptions& q);

  // ----- Settings
  Vec3 gravity() const { return gravity_; }
  void set_gravity(Vec3 g);
  /// Whether objects on layers `a` and `b` collide (and meet in triggers).
  bool layers_collide(int a, int b) const;
  void set_layers_collide(int a, int b, bool collide);
  /// Re-reads every collider's pose now (queries and steps do it when any transform changed).
  void sync_transforms();

  // ----- System
  void physics_simulate(float dt) override;
  void physics_contacts() override;

  // ----- Statistics for tests and benchmarks
  struct Stats {
    size_t colliders = 0;          ///< live colliders
    size_t bodies = 0;             ///< live rigid bodies
    size_t broadphase_pairs = 0;   ///< pairs the broad phase kept after the last step
    size_t narrowphase_tests = 0;  ///< exact collider tests made by queries so far
  };
  Stats stats() const;
  /// Blocks the physics library has taken from the engine's small-block pool since the program
  /// started (every world's): Bullet asks the pool, not the heap, so a steady step allocates nothing.
  static uint64_t library_blocks();
  /// Counts colliders joining the world (new or coming back): a caller that kept a query's result
  /// sees from it whether the world may answer differently now.
  uint64_t registrations() const { return joins_; }

  // ----- For the components
  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void add_body(RigidBody& b);
  void remove_body(RigidBody& b);
  /// Loads (or takes from the cache) the triangles of a mesh name; null with `error` set on failure.
  std::shared_ptr<const MeshCollider::Triangles> load_mesh(const std::string& name, std::string& error);
  Game& game() const { return game_; }
  struct World;
  World& world() { return *w_; }

 private:
  friend class CharacterController;
  friend class RigidBody;
  void sync_if_moved();
  void home_collider(Collider& c);
  void leave_home(Collider& c);
  void build_shape(Collider& c);
  void rebuild_body(RigidBody& b);
  void apply_settings(RigidBody& b);
  /// Brings a body's settings and shape up to date before forces act on it.
  void ready(RigidBody& b);
  template <class F>
  void each_candidate(const double o[3], const double d[3], const double& max_t, F&& f);
  bool exact_ray(const Collider& c, const double o[3], const double d[3], double max_t, RaycastHit& hit);
  bool accepts(const Collider& c, const QueryOptions& q) const;
  void record_contacts();

  Game& game_;
  std::unique_ptr<World> w_;
  Vec3 gravity_{0, -9.81f, 0};
  uint32_t collide_mask_[kLayerCount];
  std::vector<Collider*> colliders_;
  std::vector<RigidBody*> bodies_;
  uint64_t synced_version_ = ~0ull;
  size_t narrow_tests_ = 0;
  uint64_t colliders_registered_ = 0;  // the last serial given to a collider
  uint64_t joins_ = 0;                 // colliders that joined the world so far
};

/// The game's physics world, installed (and registered as a system) on first use.
Physics& physics_of(Game& game);

}  // namespace sg
