// Scene objects: name, tag, layer, activation, a transform in a hierarchy, and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/arena.hpp"
#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/base/name.hpp"
#include "platform/base/ordered_slots.hpp"
#include "platform/classes/registry.hpp"

namespace sg {

class Game;
class Component;
class SceneObject;
class Transform;

/// An object's child transforms and its components, in order (kept in the small-block pool).
using TransformList = std::vector<Transform*, PoolAllocator<Transform*>>;
using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

/// Which axes a turn or a move is expressed in.
enum class Space { Self, World };

/// The pose of a scene object relative to its parent, and the hierarchy it stands in. World values
/// are computed from the parents on demand and cached until something above changes.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  SceneObject& object() const { return *owner_; }

  // Local pose (relative to the parent).
  Vec3 local_position() const { return local_pos_; }
  Quat local_rotation() const { return local_rot_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  void set_local_scale(Vec3 s);
  /// Local rotation as Euler angles in degrees.
  Vec3 local_euler_angles() const { return local_rot_.to_euler(); }
  void set_local_euler_angles(Vec3 e) { set_local_rotation(Quat::euler(e)); }

  // World pose. Reading it is inline: a thousand bullets and their cameras ask every frame.
  Vec3 position() const {
    if (dirty_) update_world();
    return world_pos_;
  }
  Quat rotation() const {
    if (dirty_) update_world();
    return world_rot_;
  }
  /// The world scale, ignoring any skew that rotated parents with uneven scale would give.
  Vec3 lossy_scale() const;
  void set_position(Vec3 p) {
    // A root with nothing below it and nothing physics mirrors (a bullet in flight) just moves.
    if (!parent_ && !dirty_ && children_.empty() && physics_users_ == 0) {
      local_pos_ = world_pos_ = p;
      ++pose_version_;
      return;
    }
    move_to(p);
  }
  void set_rotation(Quat q);
  Vec3 euler_angles() const { return rotation().to_euler(); }
  void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }
  /// Sets world position and rotation together.
  void set_pose(Vec3 p, Quat q);

  Vec3 forward() const { return rotation().forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  /// Turns the object so that its forward axis is `dir` (world up kept as far as possible).
  void set_forward(Vec3 dir) { set_rotation(Quat::look_rotation(dir, Vec3::up())); }

  /// Turns the object so its forward axis points at `target`.
  void look_at(Vec3 target, Vec3 world_up = Vec3::up());
  /// Turns by Euler angles (degrees) about the object's own axes or the world's.
  void rotate(Vec3 euler_deg, Space space = Space::Self);
  /// Turns by `degrees` about `axis` in the given space.
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  /// Turns the object about a world axis through a world point (its position moves too).
  void rotate_around(Vec3 point, Vec3 axis, float degrees);
  /// Moves the object by `delta` in the given space.
  void translate(Vec3 delta, Space space = Space::Self);

  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
  Vec3 inverse_transform_direction(Vec3 world) const { return rotation().conjugate() * world; }
  /// The local-to-world matrix.
  Mat4 world_matrix() const;

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform& root();
  /// Re-parents; with `keep_world_pose` the world pose stays where it is.
  void set_parent(Transform* parent, bool keep_world_pose = true);
  size_t child_count() const { return children_.size(); }
  Transform& child(size_t i) const { return *children_[i]; }
  const TransformList& children() const { return children_; }
  /// The descendant at `path` ("Barrel/Muzzle"), or null.
  Transform* find(std::string_view path) const;
  size_t sibling_index() const;
  void set_sibling_index(size_t i);
  bool is_child_of(const Transform& other) const;

  /// Changes whenever the world pose may have changed (a move of this transform or of one above
  /// it): what is derived from the world pose (a renderer's bounds) is kept until this changes.
  uint32_t pose_version() const {
    if (dirty_) update_world();
    return pose_version_;
  }

  /// Physics counts the components whose pose it mirrors here (colliders, rigid bodies): only moves
  /// of such transforms, or of their ancestors, are news to it.
  void add_physics_user(int delta) {
    physics_users_ += delta;
    for (Transform* t = this; t; t = t->parent_) t->subtree_physics_users_ += delta;
  }
  /// Whether this transform or one below it carries something physics mirrors (kept as a count of
  /// the subtree, so asking costs nothing however many children the object has).
  bool moves_physics() const { return subtree_physics_users_ > 0; }
  /// Whether a move of this transform moves nothing else and nothing physics mirrors: a root with
  /// nothing below it that carries no collider or body (a bullet in flight).
  bool moves_alone() const { return !parent_ && children_.empty() && physics_users_ == 0; }

 private:
  friend class SceneObject;
  friend class Game;
  void mark_dirty();
  void move_to(Vec3 world_position);
  void update_world() const;
  void note_moved();
  /// Moves this subtree's physics count off (-1) or onto (+1) the ancestors from `from` upward.
  void carry_physics_count(Transform* from, int sign);

  // The local pose and the stale mark first: they are what a pooled copy's reuse sets, and with
  // the object's flags before them they take the object's first two cache lines.
  Vec3 local_pos_;
  Quat local_rot_;
  Vec3 local_scale_ = Vec3::one();
  mutable bool dirty_ = false;
  SceneObject* owner_;
  Transform* parent_ = nullptr;
  TransformList children_;
  uint32_t children_version_ = 0;  // counts changes to children_ (activation walks check it)
  mutable Vec3 world_pos_;
  mutable Quat world_rot_;
  mutable Vec3 world_scale_ = Vec3::one();
  mutable uint32_t pose_version_ = 0;  // grows as the world pose is recomputed or set
  int physics_users_ = 0;
  int subtree_physics_users_ = 0;  // physics_users_ of this transform and all below it
};

/// An object of a scene. Owned by its game; reach it through `Handle<SceneObject>` across frames.
class SceneObject : public detail::Tracked {
 public:
  SceneObject(Game& game, std::string name);
  ~SceneObject();

  Game& game() const { return *game_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  /// The path from the scene root, "Parent/Child".
  std::string path() const;

  Name tag() const { return tag_; }
  const std::string& tag_text() const { return tag_.str(); }
  void set_tag(std::string_view tag);
  /// By text: a text never interned is no object's tag, so nothing is added to the name table.
  bool compare_tag(std::string_view tag) const {
    std::optional<Name> n = Name::known(tag);
    return n && tag_ == *n;
  }
  bool compare_tag(Name tag) const { return tag_ == tag; }

  /// Layer 0..31 (physics masks and cameras use it).
  int layer() const { return layer_; }
  void set_layer(int layer);

  /// The object's own active flag.
  bool active_self() const { return active_self_; }
  /// Whether the object and all its ancestors are active.
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  /// Activates or deactivates; components are enabled or disabled, routines stop on deactivation.
  void set_active(bool active);
  /// Whether `Game::destroy` was called on it (it goes at the end of the frame).
  bool destroy_pending() const { return destroy_pending_; }
  /// Changes whenever an object or a component joins, leaves or moves within this subtree (a child
  /// added, removed or reordered anywhere below, a component added or destroyed on any of them):
  /// what was recorded of the subtree's shape holds while this stands.
  uint32_t shape_version() const { return shape_version_; }
  /// A number the subsystem that keeps this object files it under (the object pool's copies); 0
  /// until one sets it. The game does not read it.
  uint32_t keeper_slot() const { return keeper_slot_; }
  void set_keeper_slot(uint32_t slot) { keeper_slot_ = slot; }

  // Components.
  /// Adds a component of class `T` ("created" and "enabled" run at once if the object is active).
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c), class_info_of<T>());
    return ref;
  }
  /// Adds a component of a registered class by its object (factory from the registry).
  Component& add(const ClassInfo& info);
  /// The first component of class `T` (or derived from it), or null.
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// Every component of class `T` (or derived from it).
  template <class T>
  std::vector<T*> get_all() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// The first `T` on this object or its descendants (active ones unless `include_inactive`).
  template <class T>
  T* get_in_children(bool include_inactive = false) const {
    if (auto* t = get<T>()) return t;
    for (Transform* ch : transform_.children())
      if (include_inactive || ch->object().active_self())
        if (auto* t = ch->object().template get_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  /// The first `T` on this object or its ancestors.
  template <class T>
  T* get_in_parent() const {
    for (const SceneObject* o = this; o;
         o = o->transform_.parent() ? &o->transform_.parent()->object() : nullptr)
      if (auto* t = o->get<T>()) return t;
    return nullptr;
  }
  /// The first component whose class is `info` exactly, or null.
  Component* get(const ClassInfo& info) const;
  const ComponentList& components() const { return components_; }

  // Messages.
  /// Calls the action called `message` on every component of this object that has one (and of its
  /// ancestors with `upwards`). Nothing happens when none does, or when the object is inactive.
  void send_message(Name message, const MessageArg& arg = {}, bool upwards = false);
  /// By text: looked up without adding it to the name table (a text never interned names no action).
  void send_message(std::string_view message, const MessageArg& arg = {}, bool upwards = false);
  /// Whether `send_message(message, ..., upwards)` would reach a component now.
  bool handles(Name message, bool upwards = false) const;

 private:
  friend class Game;
  friend class Transform;
  friend class Component;
  void attach(std::unique_ptr<Component> c, const ClassInfo& info);
  void refresh_active(bool parent_active, bool renewing = false);
  void mark_renewed_children();
  /// The children's part of the activation walk (refresh_active).
  void refresh_children(bool renewing);
  /// Bumps the shape version of this object and every ancestor.
  void note_shape_change() {
    for (SceneObject* o = this; o; o = o->transform_.parent_ ? o->transform_.parent_->owner_ : nullptr)
      ++o->shape_version_;
  }

  // What an activation walk reads comes first, next to the transform's hierarchy, so a walk over a
  // pooled copy touches few cache lines per object (the pool's checks read the shape version and
  // the keeper slot beside the flags).
  Game* game_;
  ComponentList components_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool in_scene_ = false;       // built and live (false while a spawn is being assembled)
  bool renew_pending_ = false;  // its next activation makes its components new (Game::renew)
  bool destroy_pending_ = false;
  bool kept_ = false;  // survives scene loads
  uint8_t layer_ = 0;
  uint32_t shape_version_ = 0;
  uint32_t keeper_slot_ = 0;
  Transform transform_;
  Name tag_;
  uint32_t store_index_ = 0;        // place in the game's object list
  uint32_t tag_slot_ = UINT32_MAX;  // place in the game's list of its tag (none until it is in the scene)
  std::string name_;

  struct LastMessage;
  /// Calls this object's handlers of `message` (send_message, for each object it reaches).
  void deliver(Name message, const MessageArg& arg);
  /// Calls the handlers of `message` among the components from place `from` on; `found` (if any)
  /// keeps those standing below its `components`.
  void search(Name message, const MessageArg& arg, size_t from, LastMessage* found);
  /// What the last message delivered here found: the same message again (a weapon's "Damage" to
  /// the same target, a control's every frame) calls its handlers without a search of the
  /// components and their classes' actions. Valid while `components_version_` stands.
  struct LastMessage {
    static constexpr uint8_t kKept = 2;  // handlers kept; a message with more is searched each time
    Name name;
    uint32_t version = 0;
    uint32_t components = 0;    // how many components the object had when they were found
    uint8_t count = kKept + 1;  // handlers found, or kKept + 1: nothing kept
    Component* component[kKept] = {};
    const ActionInfo* action[kKept] = {};
    void keep(Component* c, const ActionInfo& a) {
      if (count < kKept)
        component[count] = c, action[count] = &a, ++count;
      else
        count = kKept + 1;
    }
  };
  LastMessage last_message_;
  uint32_t components_version_ = 0;  // grows as a component joins or leaves the object
};

namespace detail {
/// Decodes {"ref": "path"} (or null for none); records the reference for the loader's check.
std::optional<std::string> decode_ref(const Value& v, DecodeContext& ctx, std::string_view component,
                                      std::string& expected, bool& is_null);
}  // namespace detail

/// A reference to a scene object: {"ref": "Path/To/Object"} or null.
template <>
struct FieldCodec<Handle<SceneObject>> {
  static std::string type_name() { return "object reference"; }
  static std::optional<Resolver<Handle<SceneObject>>> decode(const Value& v, DecodeContext& ctx,
                                                             std::string& expected) {
    bool is_null = false;
    auto path = detail::decode_ref(v, ctx, "", expected, is_null);
    if (is_null) return detail::constant(Handle<SceneObject>());
    if (!path) return std::nullopt;
    return [p = *path](const BuildContext& b) { return Handle<SceneObject>(b.find ? b.find(p) : nullptr); };
  }
  static Value encode(const Handle<SceneObject>& h) {
    return h ? Value::map({{"ref", Value::of(h->path())}}) : Value::null();
  }
};

/// A component's own transform, held as a state field: shown as a reference to its object.
template <>
struct FieldCodec<Transform*> {
  static std::string type_name() { return "transform"; }
  static Value encode(const Transform* t) {
    return t ? Value::map({{"ref", Value::of(t->object().path())}}) : Value::null();
  }
};

}  // namespace sg
