// 3D physics on Bullet: collider and rigid-body components, the character controller, the world
// (a System stepped by the game and a service reached through `physics_of`) and its queries.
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
#include "platform/runtime/component.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/system.hpp"

class btCollisionObject;
class btCollisionShape;
class btRigidBody;

namespace sg {

namespace detail {
/// Frees Bullet objects where their types are known (the header only names them).
struct BulletDeleter {
  void operator()(btCollisionShape* p) const;
  void operator()(btCollisionObject* p) const;
  void operator()(btRigidBody* p) const;
};
}  // namespace detail
template <class T>
using BulletPtr = std::unique_ptr<T, detail::BulletDeleter>;

/// Number of physics layers (an object's layer is 0..31).
inline constexpr int kLayerCount = 32;
/// A layer mask that takes every layer.
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

class Physics;
class RigidBody;

/// An axis-aligned box in world space.
struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool contains(Vec3 p) const;
  /// The point of the box closest to `p` (`p` itself when inside).
  Vec3 closest_point(Vec3 p) const;
};

/// The base of every 3D collider component. Its shape sits at `center` in the object's own frame
/// and follows the object's transform (scale included).
class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh };

  Vec3 center;              ///< shape centre in the object's local frame
  bool is_trigger = false;  ///< reports overlaps instead of colliding; not hit by ray casts

  ~Collider() override;
  Kind kind() const { return kind_; }
  /// Whether this is a CharacterController (an upright capsule moved by game code).
  bool is_controller() const { return controller_; }
  /// The world-space box around the collider.
  Bounds bounds() const;
  /// The point on the collider's world bounds closest to `p`.
  Vec3 closest_point_on_bounds(Vec3 p) const { return bounds().closest_point(p); }
  /// World position of the shape's centre.
  Vec3 world_center() const;
  /// World rotation of the shape (character controllers always stand upright).
  Quat world_rotation() const;
  /// The rigid body this collider moves with (on its object or an ancestor), or null.
  RigidBody* attached_rigidbody() const { return body_; }
  /// The game's physics world.
  Physics& physics() const;
  /// Re-reads the configured shape (size, radius, mesh, trigger flag...) after game code changed it.
  /// Poses need no call: moves are seen by the next query or step.
  void refresh();

  void on_enabled();
  void on_disabled();
  void on_destroyed();

 protected:
  explicit Collider(Kind k) : kind_(k) {}
  /// Logs a configuration problem with this collider's object path.
  void warn(const std::string& what) const;

 private:
  friend class Physics;
  friend class RigidBody;
  friend class CharacterController;
  // Its own state; the configured `center` and `is_trigger` are lent to each kind by describe_collider.
  SG_FIELDS_BEGIN(Collider);
  SG_STATE(bool, registered_) = false;  ///< in the physics world
  SG_FIELDS_END();
  Kind kind_;
  RigidBody* body_ = nullptr;            // owner body, or null for a static/kinematic collider
  BulletPtr<btCollisionShape> shape_;    // built with the world scale baked in
  BulletPtr<btCollisionObject> object_;  // own Bullet object (when not part of a body)
  Vec3 built_scale_{0, 0, 0};            // the scale `shape_` was built for
  Vec3 synced_pos_;                      // pose last given to Bullet
  Quat synced_rot_;
  int slot_ = -1;         // place in the world's collider list
  int child_index_ = -1;  // place in the owner body's compound shape
  uint64_t serial_ = 0;   // order of first registration: contact pairs are kept and reported in it

 protected:
  bool controller_ = false;  // a CharacterController (a capsule that stands upright)
};

/// A box of `size` (local units) around `center`.
class BoxCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(BoxCollider, Collider);
  SG_FIELD(Vec3, size) = Vec3::one();
  SG_FIELDS_END();
  BoxCollider() : Collider(Kind::Box) {}
  void on_created();
  static void describe(ClassBuilder<BoxCollider>& c);
};

/// A sphere of `radius` around `center` (scaled by the largest axis of the object's scale).
class SphereCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(SphereCollider, Collider);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELDS_END();
  SphereCollider() : Collider(Kind::Sphere) {}
  void on_created();
  static void describe(ClassBuilder<SphereCollider>& c);
};

/// A capsule of total `height` (caps included) and `radius` along a local axis `direction`
/// (0 = X, 1 = Y, 2 = Z).
class CapsuleCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(CapsuleCollider, Collider);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELD(float, height) = 2.0f;
  SG_FIELD(int, direction) = 1;
  SG_FIELDS_END();
  CapsuleCollider() : Collider(Kind::Capsule) {}
  void on_created();
  static void describe(ClassBuilder<CapsuleCollider>& c);
};

/// The mesh a MeshCollider uses: an asset name ("walls/house.glb", a glTF file under game/assets) or a
/// built-in shape ("builtin:cube", "builtin:plane", "builtin:quad"). In scene data:
/// {"asset": "walls/house.glb"} (checked when the file is read) or "builtin:cube".
struct MeshAsset {
  std::string name;
  MeshAsset() = default;
  MeshAsset(std::string n) : name(std::move(n)) {}  // NOLINT: implicit, a mesh is named by its text
  MeshAsset(const char* n) : name(n) {}             // NOLINT
  bool operator==(const MeshAsset&) const = default;
};

/// Whether `name` is one of the built-in meshes.
bool is_builtin_mesh(std::string_view name);

template <>
struct FieldCodec<MeshAsset> {
  static std::string type_name() { return "mesh"; }
  static std::optional<Resolver<MeshAsset>> decode(const Value& v, DecodeContext& ctx, std::string& expected);
  static Value encode(const MeshAsset& m);
};

/// A triangle mesh for static geometry: a glTF file under the game's assets folder
/// ("walls/house.glb") or a built-in shape ("builtin:cube", "builtin:plane", "builtin:quad").
class MeshCollider : public Collider {
 public:
  SG_FIELDS_BEGIN(MeshCollider, Collider);
  SG_FIELD(MeshAsset, mesh);

 private:
  SG_STATE(MeshAsset, loaded_);  ///< the mesh its triangles came from ("" while none loaded)
  SG_FIELDS_END();

 public:
  MeshCollider() : Collider(Kind::Mesh) {}
  void on_created();
  static void describe(ClassBuilder<MeshCollider>& c);

  /// Loaded triangles in the object's local frame (vertex triples); empty when the mesh failed.
  struct Triangles {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
  };
  const std::shared_ptr<const Triangles>& triangles() const { return triangles_; }

 private:
  friend class Physics;
  friend class Collider;
  void load();
  std::shared_ptr<const Triangles> triangles_;
  std::shared_ptr<void> bullet_mesh_;  // the shared, unscaled Bullet mesh tree
};

/// How a force is applied: over the step (mass-dependent or not) or at once.
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

/// A body simulated by the physics steps; the colliders on its object and below it make its shape.
class RigidBody : public Component {
 public:
  SG_FIELDS_BEGIN(RigidBody);
  SG_FIELD(float, mass) = 1;             ///< kg
  SG_FIELD(bool, is_kinematic) = false;  ///< moved by game code only; pushes dynamic bodies
  SG_FIELD(bool, use_gravity) = true;
  SG_FIELD(float, drag) = 0;              ///< linear drag, 1/s
  SG_FIELD(float, angular_drag) = 0.05f;  ///< angular drag, 1/s

 private:
  SG_STATE(bool, registered_) = false;  ///< in the physics world
  SG_STATE(Vec3, pending_velocity_);    ///< set before the body joined the world
  SG_STATE(Vec3, pending_angular_);
  SG_FIELDS_END();

 public:
  ~RigidBody() override;
  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  /// Angular velocity in radians per second about world axes.
  Vec3 angular_velocity() const;
  void set_angular_velocity(Vec3 w);
  /// Adds a force (or impulse, see ForceMode) at the centre of mass.
  void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Adds a force at a world point (it also turns the body).
  void add_force_at_position(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
  /// Adds a torque (world axes).
  void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// Pushes the body away from an explosion at `position`: `power` at the centre, falling off linearly
  /// to nothing at `radius` (radius 0: no falloff). `upwards` lowers the apparent centre by that many
  /// units so the push also lifts.
  void add_explosion_force(float power, Vec3 position, float radius, float upwards = 0,
                           ForceMode mode = ForceMode::Force);
  /// Velocity of the body's material at a world point.
  Vec3 point_velocity(Vec3 world_point) const;
  /// Whether the body is simulated right now (live and known to the world).
  bool simulated() const { return body_ != nullptr; }

  void on_created();
  void on_enabled();
  void on_disabled();
  void on_destroyed();

 private:
  friend class Physics;
  friend class Collider;
  BulletPtr<btRigidBody> body_;
  BulletPtr<btCollisionShape> compound_;
  std::vector<Collider*> colliders_;
  Vec3 written_pos_;  // pose the body last wrote to its transform
  Quat written_rot_;
  bool shape_dirty_ = true;
  // The settings Bullet was last given (changes made by game code are applied at the next step).
  float applied_mass_ = -1, applied_drag_ = -1, applied_angular_drag_ = -1;
  bool applied_kinematic_ = false, applied_gravity_ = true;
};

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

/// One contact point of a collision.
struct ContactPoint {
  Vec3 point;
  Vec3 normal;           ///< from the other collider towards this one
  float separation = 0;  ///< negative when penetrating, units
};

/// What a collision moment receives: the other side of the contact.
struct Collision {
  Collider* collider = nullptr;    ///< the other collider
  RigidBody* rigidbody = nullptr;  ///< its rigid body, or null
  Transform* transform = nullptr;  ///< its transform
  Vec3 relative_velocity;          ///< velocity of the other side relative to this one, units/s
  std::vector<ContactPoint> contacts;
};

/// What a ray cast hit.
struct RaycastHit {
  Vec3 point;
  Vec3 normal;  ///< surface normal at the hit, unit length, facing the ray
  float distance = 0;
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;
  Transform* transform = nullptr;  ///< the collider's transform
  int triangle_index = -1;         ///< mesh colliders: the triangle hit
};

/// A hit held as a state field: where, the surface normal, how far and what was hit.
template <>
struct FieldCodec<RaycastHit> {
  static std::string type_name() { return "ray hit"; }
  static Value encode(const RaycastHit& h);
};

/// Options of a query.
struct QueryOptions {
  uint32_t layer_mask = kAllLayers;
  bool hit_triggers = false;  ///< ray casts and overlaps skip trigger colliders unless set
};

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

// ---------------------------------------------------------------------------------------------
// 2D point queries for screen sprites

/// The base of the 2D colliders: shapes in screen pixels at the object's position (x, y), picked by
/// `Physics2D::overlap_point`. A higher `sorting_order` lies on top.
class Collider2D : public Component {
 public:
  Vec2 offset;
  int sorting_order = 0;
  bool is_trigger = false;

  ~Collider2D() override;
  /// Whether the screen point lies inside the shape.
  virtual bool overlaps_point(Vec2 p) const = 0;
  void on_enabled();
  void on_disabled();

 private:
  friend class Physics2D;
  uint64_t order_ = 0;  // registration order: the later one is drawn last, so it is on top on ties
};

class BoxCollider2D : public Collider2D {
 public:
  SG_FIELDS_BEGIN(BoxCollider2D);
  SG_FIELD(Vec2, size){1, 1};
  SG_FIELDS_END();
  bool overlaps_point(Vec2 p) const override;
  void on_created();
  static void describe(ClassBuilder<BoxCollider2D>& c);
};

class CircleCollider2D : public Collider2D {
 public:
  SG_FIELDS_BEGIN(CircleCollider2D);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELDS_END();
  bool overlaps_point(Vec2 p) const override;
  void on_created();
  static void describe(ClassBuilder<CircleCollider2D>& c);
};

/// The 2D point query of one game (a service installed on first use).
class Physics2D {
 public:
  /// The topmost enabled 2D collider at a screen point, or null.
  Collider2D* overlap_point(Vec2 p) const;
  /// Every enabled 2D collider at a screen point, topmost first.
  std::vector<Collider2D*> overlap_point_all(Vec2 p) const;

  void add(Collider2D& c);
  void remove(Collider2D& c);

 private:
  std::vector<Collider2D*> colliders_;
  uint64_t next_order_ = 0;
};

/// The game's 2D point query, installed on first use.
Physics2D& physics2d_of(Game& game);

}  // namespace sg
