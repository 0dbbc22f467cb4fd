// The object pool's copies recorded as built, and switched on as new and off again down their
// records: the same steps as the activation walk (game.cpp), in the record's flat order.
#include "platform/runtime/subtree_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/runtime/game.hpp"
#include "platform/runtime/moment_steps.hpp"

namespace sg {

void Game::record(SceneObject& root, SubtreeRecord& r) {
  r.nodes_.clear();
  r.flags_.clear();
  r.poses_.clear();
  r.parts_.clear();
  std::vector<std::pair<SceneObject*, int32_t>> stack{{&root, -1}};  // depth first, children in order
  while (!stack.empty()) {
    auto [o, parent] = stack.back();
    stack.pop_back();
    const Transform& t = o->transform_;
    for (auto& c : o->components_) {
      const Moments& m = c->info_->moments;
      using Part = SubtreeRecord::Part;
      const auto joins =
          static_cast<uint8_t>((m.frame ? Part::kFrame : 0) | (m.physics_step ? Part::kPhysics : 0) |
                               (m.gui ? Part::kGui : 0) | (m.first_frame ? Part::kFirstFrame : 0));
      r.parts_.push_back({c.get(), &m, c->enabled_, joins});
    }
    r.nodes_.push_back({o, parent, static_cast<uint32_t>(r.parts_.size())});
    const bool on =
        parent < 0 || (o->active_self_ && (r.flags_[static_cast<size_t>(parent)] & SubtreeRecord::kBuiltOn));
    r.flags_.push_back(static_cast<uint8_t>((o->active_self_ ? SubtreeRecord::kBuiltActive : 0) |
                                            (on ? SubtreeRecord::kBuiltOn : 0)));
    r.poses_.push_back({t.local_pos_, t.local_rot_, t.local_scale_});
    const auto self = static_cast<int32_t>(r.nodes_.size() - 1);
    for (auto it = t.children_.rbegin(); it != t.children_.rend(); ++it)
      stack.emplace_back(&(*it)->object(), self);
  }
  r.shape_ = root.shape_version_;
  r.lists_ = 0;
  for (const SubtreeRecord::Part& p : r.parts_) r.lists_ |= p.joins;
  r.quiet_ = std::all_of(r.parts_.begin(), r.parts_.end(), [](const SubtreeRecord::Part& p) {
    const Moments& m = p.component->info_->moments;
    return !m.created && !m.enabled && !m.disabled;
  });
}

// The same walk down a record: the entries are the objects in the order the walk reaches them, so
// each step does what refresh_active does for that object, reading its parent's outcome from the
// parent's entry instead of recursing. While no moment changes the subtree's shape the two do the
// same things in the same order; when one does, the walks still owed (the children of every object
// this one switched, deepest first) are finished by refresh_active itself.
void Game::walk_record(SubtreeRecord& r, bool parent_active, bool renewing) {
  constexpr uint8_t kChildren = SubtreeRecord::kWalkChildren, kRenewing = SubtreeRecord::kWalkRenewing;
  const SubtreeRecord::Node* nodes = r.nodes_.data();
  uint8_t* flags = r.flags_.data();
  const SubtreeRecord::Part* parts = r.parts_.data();
  const size_t n = r.nodes_.size();
  const SceneObject& root = *nodes[0].object;
  const uint32_t shape = r.shape_;
  uint32_t first_part = 0;
  for (size_t i = 0; i < n; first_part = nodes[i++].end_part) {
    const SubtreeRecord::Node& e = nodes[i];
    SceneObject& o = *e.object;
    flags[i] &= SubtreeRecord::kBuiltActive | SubtreeRecord::kBuiltOn;
    bool above = parent_active, renew = renewing;
    if (e.parent >= 0) {
      const auto p = static_cast<size_t>(e.parent);
      if (!(flags[p] & kChildren)) continue;  // the walk does not reach it
      above = nodes[p].object->active_in_hierarchy_;
      renew = (flags[p] & kRenewing) != 0;
    }
    const bool now = above && o.active_self_;
    renew = renew || o.renew_pending_;
    if (!o.in_scene_) {
      o.active_in_hierarchy_ = now;
      continue;
    }
    if (now == o.active_in_hierarchy_) {
      if (renew && !now) o.renew_pending_ = true;
      continue;
    }
    o.active_in_hierarchy_ = now;
    bool children = true;
    if (now) {
      if (renew) {
        o.renew_pending_ = false;
        for (uint32_t k = first_part; k < e.end_part; ++k) {
          Component* c = parts[k].component;
          c->created_ = c->started_ = c->start_pending_ = false;
        }
      }
      for (uint32_t k = first_part; k < e.end_part; ++k) {
        Component* c = parts[k].component;
        if (!c->created_) created(*c);
        if (!o.active_in_hierarchy_) {  // "created" deactivated it again
          if (renew) o.mark_renewed_children();
          children = false;
          break;
        }
        if (c->enabled_ && !c->live_enabled_) live_on(*c);
      }
    } else {
      for (uint32_t k = first_part; k < e.end_part; ++k) {
        Component* c = parts[k].component;
        if (c->live_enabled_) live_off(*c);
        c->stop_all_routines();
      }
    }
    flags[i] |= static_cast<uint8_t>((children ? kChildren : 0) | (renew ? kRenewing : 0));
    if (root.shape_version_ != shape) {  // a moment changed the subtree: the record no longer holds
      finish_walks_owed(r, i);
      return;
    }
  }
}

// A copy whose components run no moment while it switches (no created, enabled or disabled) needs
// no walk at all. Nothing can change the subtree or its flags under it, and it is switched only
// between all off and on as new, so each object's outcome is known before it starts: made new from
// all off, an object comes on exactly when it and every object above it were built active (noted in
// the record), and switched off, every object that is on goes off. One pass down the record in walk
// order does it; components join the moment lists and the first-frame queue in the full walk's order.
void Game::renew_quiet_record(SubtreeRecord& r) {
  using Part = SubtreeRecord::Part;
  // The moment lists grow by at most one entry a component, written through local places: the
  // flags stored into each component would otherwise make every append read the list's ends again.
  // Nothing reads the lists while the copy comes on (no moment runs); they are cut to size after.
  const size_t room = r.parts_.size();
  size_t np = physics_list_.size(), ng = gui_list_.size();
  const size_t nf = frame_list_.size();
  if (r.lists_ & Part::kFrame) frame_list_.resize(nf + room);
  if (r.lists_ & Part::kPhysics) physics_list_.resize(np + room);
  if (r.lists_ & Part::kGui) gui_list_.resize(ng + room);
  MomentEntry* const frame = frame_list_.data();
  MomentEntry* next_frame = frame + nf;
  // Down the record by pointers (each object's entry, flags and pose side by side).
  const SubtreeRecord::Node* e = r.nodes_.data();
  const SubtreeRecord::Node* const end = e + r.nodes_.size();
  const uint8_t* flags = r.flags_.data();
  const SubtreeRecord::Pose* pose = r.poses_.data();
  const Part* const parts = r.parts_.data();
  const Part* part = parts;
  for (bool root = true; e != end; ++e, ++flags, ++pose, root = false) {
    SceneObject& o = *e->object;
    const Part* const parts_end = parts + e->end_part;
    if (!root) copy_pose(o.transform_, *pose), o.active_self_ = (*flags & SubtreeRecord::kBuiltActive) != 0;
    if (!(*flags & SubtreeRecord::kBuiltOn)) {  // stays off, and is made new when it comes on
      o.renew_pending_ = true;
      for (; part != parts_end; ++part) part->component->enabled_ = part->enabled;
      continue;
    }
    o.renew_pending_ = false;
    o.active_in_hierarchy_ = true;
    for (; part != parts_end; ++part) {
      Component* c = part->component;
      const bool enabled = part->enabled;
      c->enabled_ = enabled;
      c->created_ = true;  // its class has no "created" moment
      c->start_pending_ = false;
      c->started_ = false;
      if (!enabled || c->live_enabled_ || c->destroy_pending_) continue;
      c->live_enabled_ = true;  // (and its class has no "enabled" moment)
      const uint8_t joins = part->joins;
      if (joins & Part::kFirstFrame) {  // it joins the lists after its first frame
        c->start_pending_ = true;
        start_pending_.emplace_back(c);
        continue;
      }
      c->started_ = true;
      if (joins & Part::kFrame) {
        c->frame_slot_ = static_cast<int32_t>(next_frame - frame);
        *next_frame++ = {c, part->moments->frame, part->moments->frame_run};
      }
      if (joins & Part::kPhysics) {
        c->physics_slot_ = static_cast<int32_t>(np);
        physics_list_[np++] = {c, part->moments->physics_step, part->moments->physics_step_run};
      }
      if (joins & Part::kGui)
        c->gui_slot_ = static_cast<int32_t>(ng), gui_list_[ng++] = {c, part->moments->gui, nullptr};
    }
  }
  frame_list_.resize(static_cast<size_t>(next_frame - frame));
  physics_list_.resize(np);
  gui_list_.resize(ng);
}

void Game::deactivate_quiet_record(SubtreeRecord& r) {
  using Part = SubtreeRecord::Part;
  const SubtreeRecord::Node* const nodes = r.nodes_.data();
  const SubtreeRecord::Node* const end = nodes + r.nodes_.size();
  const Part* const parts = r.parts_.data();
  const SceneObject& root = *nodes[0].object;
  const uint32_t shape = r.shape_;
  // As above, the lists are reached through local places (read again after code of a routine ran),
  // and only those its class joins are looked up for each component.
  MomentEntry *frame = frame_list_.data(), *physics = physics_list_.data(), *gui = gui_list_.data();
  bool frame_off = false, physics_off = false, gui_off = false;
  const Part* part = parts;
  for (const SubtreeRecord::Node* e = nodes; e != end; ++e) {
    SceneObject& o = *e->object;
    const Part* const parts_end = parts + e->end_part;
    if (!o.active_in_hierarchy_) {  // (and so is all below it)
      part = parts_end;
      continue;
    }
    o.active_in_hierarchy_ = false;
    bool stopped = false;
    for (; part != parts_end; ++part) {
      Component* c = part->component;
      if (c->live_enabled_) {  // (its class has no "disabled" moment)
        c->live_enabled_ = false;
        const uint8_t joins = part->joins;
        if (joins & Part::kFrame) {
          if (const int32_t f = c->frame_slot_; f >= 0) frame[f].c = nullptr, frame_off = true;
          c->frame_slot_ = -1;
        }
        if (joins & Part::kPhysics) {
          if (const int32_t p = c->physics_slot_; p >= 0) physics[p].c = nullptr, physics_off = true;
          c->physics_slot_ = -1;
        }
        if (joins & Part::kGui) {
          if (const int32_t g = c->gui_slot_; g >= 0) gui[g].c = nullptr, gui_off = true;
          c->gui_slot_ = -1;
        }
      }
      if (!c->routines_.empty()) {
        c->stop_routines(), stopped = true;
        frame = frame_list_.data(), physics = physics_list_.data(), gui = gui_list_.data();
      }
    }
    // A routine's end may run code of its own: if that changed the subtree, the object walk switches
    // off what is still on below the objects passed so far, deepest first.
    if (stopped && root.shape_version_ != shape) {
      frame_dirty_ |= frame_off, physics_dirty_ |= physics_off, gui_dirty_ |= gui_off;
      for (const SubtreeRecord::Node* j = e + 1; j-- != nodes;) j->object->refresh_children(false);
      return;
    }
  }
  frame_dirty_ |= frame_off, physics_dirty_ |= physics_off, gui_dirty_ |= gui_off;
}

void Game::finish_walks_owed(const SubtreeRecord& r, size_t last) {
  // The children of every entry up to `last` that the walk switched, deepest first, by the object walk.
  for (size_t j = last + 1; j-- > 0;)
    if (r.flags_[j] & SubtreeRecord::kWalkChildren)
      r.nodes_[j].object->refresh_children((r.flags_[j] & SubtreeRecord::kWalkRenewing) != 0);
}

void Game::copy_pose(Transform& t, const SubtreeRecord::Pose& p) {
  // The record keeps a pose as the transform lays its local pose out: it goes back in one copy.
  static_assert(offsetof(Transform, local_rot_) == offsetof(Transform, local_pos_) + 12 &&
                offsetof(Transform, local_scale_) == offsetof(Transform, local_pos_) + 28 &&
                sizeof(SubtreeRecord::Pose) == 40 && offsetof(SubtreeRecord::Pose, rotation) == 12 &&
                offsetof(SubtreeRecord::Pose, scale) == 28);
  std::memcpy(static_cast<void*>(&t.local_pos_), &p, sizeof(SubtreeRecord::Pose));
  t.dirty_ = true;
}

void Game::reset_pose(SceneObject& e, const SubtreeRecord& r, size_t i) {
  copy_pose(e.transform_, r.poses_[i]);
  e.active_self_ = (r.flags_[i] & SubtreeRecord::kBuiltActive) != 0;
  e.renew_pending_ = true;
}

bool Game::renew(SceneObject& o, SubtreeRecord& r, const Vec3& position, const Quat& rotation) {
  if (r.nodes_.empty() || r.nodes_.front().object != &o || o.shape_version_ != r.shape_ ||
      o.active_in_hierarchy_ || o.transform_.parent_)
    return false;
  // The subtree is off, so nothing sees these change: they are set in place, and every world pose in
  // it goes stale at once. Every object is marked new before the full walk starts, so one a moment
  // switches on before the walk reaches it is new as well (the quiet walk runs no moment, and resets
  // each object as it reaches it).
  Transform& root = o.transform_;
  root.local_pos_ = position;
  root.local_rot_ = rotation.normalized();
  root.local_scale_ = r.poses_.front().scale;
  root.dirty_ = true;
  root.note_moved();
  o.active_self_ = true;
  o.renew_pending_ = true;
  if (r.quiet_) {
    renew_quiet_record(r);
    return true;
  }
  for (size_t i = 1; i < r.nodes_.size(); ++i) reset_pose(*r.nodes_[i].object, r, i);
  for (const SubtreeRecord::Part& p : r.parts_) p.component->enabled_ = p.enabled;
  walk_record(r, true, true);
  return true;
}

void Game::deactivate(SceneObject& o, SubtreeRecord& r) {
  if (r.nodes_.empty() || r.nodes_.front().object != &o || o.shape_version_ != r.shape_)
    return o.set_active(false);
  if (!o.active_self_) return;
  o.active_self_ = false;
  Transform* p = o.transform_.parent_;
  const bool above = p ? p->object().active_in_hierarchy_ : true;
  if (r.quiet_)
    deactivate_quiet_record(r);
  else
    walk_record(r, above, false);
}

}  // namespace sg
