/*
 * Keeps the cached world poses of a transform tree, edits that tree, and delivers named messages
 * to components. A local pose change marks the subtree stale, and the next world read climbs to
 * the parents, recomputes and clears the mark. Moves that concern physics are reported to the game
 * through per-subtree counts. Tree and component edits bump version numbers, so results recorded
 * earlier, such as the handlers of the last message, can be checked before reuse.
 */
#include "platform/runtime/scene_object.hpp"

#include <algorithm>

#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

// ----- Transform

void Transform::mark_dirty() {
  if (dirty_) return;  // descendants of a dirty transform are dirty already
  dirty_ = true;
  for (Transform* c : children_) c->mark_dirty();
}

void Transform::update_world() const {
  if (!dirty_) return;
  if (parent_) {
    // The parent is brought up to date before this transform, so a clean transform never stands
    // below a stale one. The early return in mark_dirty relies on that.
    parent_->update_world();
    world_rot_ = parent_->world_rot_ * local_rot_;
    world_scale_ = scale(parent_->world_scale_, local_scale_);
    // The local offset is scaled and turned by the parent, not by this transform. With an
    // unrotated parent at x = 10 and scale 2, local x = 1 gives world x = 12.
    world_pos_ = parent_->world_pos_ + parent_->world_rot_ * scale(parent_->world_scale_, local_pos_);
  } else {
    world_pos_ = local_pos_;
    world_rot_ = local_rot_;
    world_scale_ = local_scale_;
  }
  dirty_ = false;
  ++pose_version_;
}

void Transform::carry_physics_count(Transform* from, int sign) {
  if (subtree_physics_users_ == 0) return;
  // This transform's own count stays as it is; only the chain above changes. A subtree holding 3
  // physics users takes 3 off each old ancestor and adds 3 to each new one.
  for (Transform* t = from; t; t = t->parent_) t->subtree_physics_users_ += sign * subtree_physics_users_;
}

void Transform::note_moved() {
  // A bullet or a camera moving says nothing to physics; it re-reads poses only when one it mirrors moved.
  if (moves_physics()) owner_->game().note_transform_change();
}

void Transform::set_local_position(Vec3 p) {
  local_pos_ = p;
  if (!parent_ && !dirty_) {
    // A root's world position is its local one: kept up to date here, so the next read has
    // nothing to compute (a bullet moves and reads its position every frame).
    world_pos_ = p;
    ++pose_version_;
    // Only the children go stale, as this transform's own world values were just written.
    for (Transform* c : children_) c->mark_dirty();
  } else {
    // Cleared so that mark_dirty gets past its early return and visits the children; those already
    // stale stop there.
    dirty_ = false;
    mark_dirty();
  }
  note_moved();
}
void Transform::set_local_rotation(Quat q) {
  // Kept at unit length because the world-to-local conversions use the conjugate as the inverse,
  // which holds only for unit quaternions.
  local_rot_ = q.normalized();
  dirty_ = false;
  mark_dirty();
  note_moved();
}
void Transform::set_local_scale(Vec3 s) {
  local_scale_ = s;
  dirty_ = false;
  mark_dirty();
  note_moved();
}

Vec3 Transform::lossy_scale() const {
  update_world();
  return world_scale_;
}

namespace {
// Divides axis by axis and gives 0 where the scale is nearly zero: 6 over 2 is 3, 6 over 0 is 0. A
// flattened axis therefore yields a finite local coordinate instead of infinity.
Vec3 safe_div(Vec3 a, Vec3 s) {
  auto d = [](float x, float y) { return std::fabs(y) > kEpsilon ? x / y : 0.0f; };
  return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}
}  // namespace

void Transform::move_to(Vec3 p) {
  if (!parent_) return set_local_position(p);
  // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as local x = 2.
  set_local_position(parent_->inverse_transform_point(p));
}

void Transform::set_rotation(Quat q) {
  if (!parent_) return set_local_rotation(q);
  // World rotation is parent * local, so the local part is the parent's inverse times the wanted
  // rotation, in that order.
  set_local_rotation(parent_->rotation().conjugate() * q);
}

void Transform::set_pose(Vec3 p, Quat q) {
  if (!parent_) {  // a root's local pose is its world pose: one pass over what is below it
    local_pos_ = p;
    local_rot_ = q.normalized();
    dirty_ = false;
    mark_dirty();
    note_moved();
    return;
  }
  set_rotation(q);
  set_position(p);
}

Vec3 Transform::transform_point(Vec3 local) const {
  update_world();
  return world_pos_ + world_rot_ * scale(world_scale_, local);
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  update_world();
  // Undoes transform_point in reverse order: position, then rotation, then scale.
  return safe_div(world_rot_.conjugate() * (world - world_pos_), world_scale_);
}

Mat4 Transform::world_matrix() const {
  update_world();
  return Mat4::trs(world_pos_, world_rot_, world_scale_);
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
  Vec3 d = target - position();
  // A target at the object's own position gives no direction, so the rotation stays. Both sides
  // are squared, which spares a root.
  if (d.sqr_length() < kEpsilon * kEpsilon) return;
  set_rotation(Quat::look_rotation(d, world_up));
}

void Transform::rotate(Vec3 euler_deg, Space space) {
  Quat q = Quat::euler(euler_deg);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the world case multiplies on the
    // left.
    set_local_rotation(local_rot_ * q);
  } else {
    set_rotation(q * rotation());
  }
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  if (space == Space::Self) {
    set_local_rotation(local_rot_ * Quat::angle_axis(degrees, axis));
  } else {
    set_rotation(Quat::angle_axis(degrees, axis) * rotation());
  }
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::angle_axis(degrees, axis);
  Vec3 p = position();
  set_position(point + q * (p - point));
  set_rotation(q * rotation());
}

void Transform::translate(Vec3 delta, Space space) {
  // Only the rotation is applied, so a step of 2 covers 2 world units whatever the object's scale.
  if (space == Space::Self) delta = rotation() * delta;
  set_position(position() + delta);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::is_child_of(const Transform& other) const {
  // The walk starts at this transform, so it counts as a child of itself. set_parent needs that to
  // refuse making a transform its own parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::set_parent(Transform* parent, bool keep_world_pose) {
  if (parent == parent_) return;
  if (parent && parent->is_child_of(*this)) return;  // would make a loop: refused
  // The world pose is read while the old parent is still linked, since these reads may climb
  // through it.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossy_scale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    ++parent_->children_version_;
    parent_->owner_->note_shape_change();
    carry_physics_count(parent_, -1);
  } else {
    owner_->game().set_root(*owner_, false);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    ++parent_->children_version_;
    parent_->owner_->note_shape_change();
    carry_physics_count(parent_, +1);
  } else {
    owner_->game().set_root(*owner_, true);
  }
  // The new parent must be linked by now, because the local pose is solved against it. Without
  // keep_world_pose the local values stay, and the world pose follows the new parent.
  if (keep_world_pose) {
    if (parent_) {
      local_rot_ = (parent_->rotation().conjugate() * wr).normalized();
      local_scale_ = safe_div(ws, parent_->lossy_scale());
      local_pos_ = parent_->inverse_transform_point(wp);
    } else {
      local_pos_ = wp, local_rot_ = wr, local_scale_ = ws;
    }
  }
  dirty_ = false;
  mark_dirty();
  note_moved();
  // A root counts as standing under an active parent, so only its own flag decides.
  owner_->refresh_active(parent_ ? parent_->object().active_in_hierarchy() : true);
}

Transform* Transform::find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Empty and "." segments are skipped, so "Barrel//Muzzle" finds the same object as
    // "Barrel/Muzzle", and an empty path returns this transform.
    if (seg.empty() || seg == ".") continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->object().name() == seg) {
        next = c;
        // The first child of that name is taken with no going back: if two children are called "A"
        // and only the second has a "B", "A/B" gives null.
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

size_t Transform::sibling_index() const {
  if (!parent_) {
    auto& r = owner_->game().roots();
    return static_cast<size_t>(std::find(r.begin(), r.end(), owner_) - r.begin());
  }
  auto& s = parent_->children_;
  return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::set_sibling_index(size_t i) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts places after the removal and is capped at the end: in A, B, C, moving A to 1
  // gives B, A, C, and moving it to 9 gives B, C, A. Roots are left alone.
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(i, s.size())), this);
  ++parent_->children_version_;
  parent_->owner_->note_shape_change();
}

// ----- SceneObject

SceneObject::SceneObject(Game& game, std::string name)
    : game_(&game), transform_(*this), name_(std::move(name)) {
  static const Name kUntagged(kUntaggedTag);
  tag_ = kUntagged;
}

SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
  std::string p = name_;
  for (Transform* t = transform_.parent(); t; t = t->parent()) p = t->object().name() + "/" + p;
  return p;
}

void SceneObject::set_tag(std::string_view tag) {
  Name n(tag.empty() ? std::string_view(kUntaggedTag) : tag);
  if (n == tag_) return;
  Name old = tag_;
  tag_ = n;
  // An object still being assembled is in no tag list of the game, so only its field changes.
  if (in_scene_) game_->retag(*this, old, n);
}

void SceneObject::set_layer(int layer) { layer_ = static_cast<uint8_t>(std::clamp(layer, 0, 31)); }

void SceneObject::set_active(bool active) {
  if (active == active_self_) return;
  active_self_ = active;
  Transform* p = transform_.parent();
  refresh_active(p ? p->object().active_in_hierarchy() : true);
}

// refresh_active, the activation walk, is in game.cpp beside the moment lists it feeds.

void SceneObject::attach(std::unique_ptr<Component> c, const ClassInfo& info) {
  Component& ref = *c;
  ref.object_ = this;
  ref.info_ = &info;
  components_.push_back(std::move(c));
  ++components_version_;
  if (in_scene_) note_shape_change();  // (an object being built has no record yet)
  if (in_scene_ && active_in_hierarchy_) {
    game_->component_created(ref);
    // Tested again because the created step may have disabled the component, deactivated the
    // object or already made the component live.
    if (ref.enabled_ && active_in_hierarchy_ && !ref.live_enabled_) game_->component_live(ref, true);
  }
}

Component& SceneObject::add(const ClassInfo& info) {
  std::unique_ptr<Component> c = info.factory();
  Component& ref = *c;
  attach(std::move(c), info);
  return ref;
}

Component* SceneObject::get(const ClassInfo& info) const {
  // Compares class records by address, so a derived class does not match, unlike the template get.
  for (auto& c : components_)
    if (c->info_ == &info) return c.get();
  return nullptr;
}

void SceneObject::send_message(Name message, const MessageArg& arg, bool upwards) {
  if (game_->message_sent) game_->message_sent(*this, message, arg, upwards);
  for (SceneObject* o = this; o;) {
    // An inactive object is skipped, but an upward message still goes on to its ancestors.
    if (o->active_in_hierarchy_) o->deliver(message, arg);
    if (!upwards) break;
    Transform* p = o->transform_.parent();
    o = p ? &p->object() : nullptr;
  }
}

void SceneObject::deliver(Name message, const MessageArg& arg) {
  LastMessage& last = last_message_;
  // A count of 0 is a usable result too: the repeated message then costs no search. More than
  // kKept handlers store kKept + 1, which fails this test and forces a full search.
  if (last.name == message && last.version == components_version_ && last.count <= LastMessage::kKept) {
    for (uint8_t k = 0; k < last.count; ++k) last.action[k]->invoke(*last.component[k], arg);
    // A handler may have added components: they joined at the end, and the search reaches them as
    // it always did.
    if (components_.size() > last.components) search(message, arg, last.components, nullptr);
    return;
  }
  // Gathered in a local, because a handler may send this object another message and overwrite
  // last_message_ during the search.
  LastMessage found;
  found.count = 0;
  found.version = components_version_;
  found.components = static_cast<uint32_t>(components_.size());
  search(message, arg, 0, &found);
  // Kept only when no handler changed the components meanwhile.
  if (components_version_ == found.version) found.name = message, last = found;
}

void SceneObject::search(Name message, const MessageArg& arg, size_t from, LastMessage* found) {
  const uint64_t bit = ClassInfo::action_bit(message);
  // Index loop: a handler may add components to the object.
  for (size_t i = from; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    const ClassInfo& info = *c->info_;
    // The bit only rules classes out; different names may share one, so the names are still
    // compared below.
    if (!(info.action_bits & bit)) continue;  // no action of the class has a name with its bit
    for (const ActionInfo& a : info.actions) {
      if (a.name != message) continue;
      if (found && i < found->components) found->keep(c, a);
      a.invoke(*c, arg);
    }
  }
}

bool SceneObject::handles(Name message, bool upwards) const {
  for (const SceneObject* o = this; o;) {
    // Follows the same walk as send_message, passing over inactive objects without stopping there.
    if (o->active_in_hierarchy_)
      for (const auto& c : o->components_)
        for (const ActionInfo& a : c->info_->actions)
          if (a.name == message) return true;
    if (!upwards) break;
    const Transform* p = o->transform_.parent();
    o = p ? &p->object() : nullptr;
  }
  return false;
}

void SceneObject::send_message(std::string_view message, const MessageArg& arg, bool upwards) {
  if (std::optional<Name> known = Name::known(message)) return send_message(*known, arg, upwards);
  // No component handles it; a run that records the messages still sees it sent.
  if (game_->message_sent) send_message(Name(message), arg, upwards);
}

namespace detail {

// An empty result has two meanings: is_null set for an explicit null, or expected filled in for a
// malformed value. Callers must test is_null before treating it as an error.
std::optional<std::string> decode_ref(const Value& v, DecodeContext& ctx, std::string_view component,
                                      std::string& expected, bool& is_null) {
  is_null = false;
  if (v.is_null()) {
    is_null = true;
    return std::nullopt;
  }
  const Value* r = v.is_map() ? v.find("ref") : nullptr;
  // "ref" must be the sole member, so {"ref": "A", "x": 1} is refused.
  if (!r || !r->is_string() || v.members.size() != 1) {
    expected = component.empty() ? "a reference {\"ref\": \"Path/To/Object\"} or null"
                                 : "a reference {\"ref\": \"Path/To/Object\"} to an object with a " +
                                       std::string(component) + ", or null";
    return std::nullopt;
  }
  // The path is only recorded here with its location and required component; it is not looked up
  // yet.
  ctx.object_refs.push_back({r->text, std::string(component), r->loc});
  return r->text;
}

}  // namespace detail

}  // namespace sg
