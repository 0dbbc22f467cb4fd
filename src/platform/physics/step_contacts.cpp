// The step and its contacts: the simulation, the contact pairs it leaves, and their moments.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/physics/physics.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void Physics::physics_simulate(float dt) {
  if (!(dt > 0)) return;
  sync_if_moved();
  for (RigidBody* b : bodies_) {
    apply_settings(*b);
    if (b->shape_dirty_) rebuild_body(*b);
  }
  // Velocities before the solver changes them: collisions report the speed they met at.
  for (RigidBody* b : bodies_) {
    b->pending_velocity_ = from_bt(b->body_->getLinearVelocity());
    b->pending_angular_ = from_bt(b->body_->getAngularVelocity());
  }
  w_->world.stepSimulation(dt, 0, dt);
  uint64_t before = game_.transform_version();
  bool was_synced = synced_version_ == before;
  for (RigidBody* b : bodies_) {
    if (b->is_kinematic || !b->body_->isActive()) continue;
    const btTransform& tr = b->body_->getWorldTransform();
    b->transform().set_pose(from_bt(tr.getOrigin()), from_bt(tr.getRotation()));
    b->written_pos_ = b->transform().position();
    b->written_rot_ = b->transform().rotation();
  }
  // Only bodies moved, and Bullet knows where they are: no need to re-read every pose.
  if (was_synced) synced_version_ = game_.transform_version();
  record_contacts();
}

namespace {

/// Whether a component of `o` has a contact moment of the kind (trigger or collision).
bool hears_contacts(const SceneObject& o, bool trigger) {
  for (const auto& c : o.components()) {
    const Moments& m = c->class_info().moments;
    if (trigger ? m.trigger_enter || m.trigger_stay || m.trigger_exit
                : m.collision_enter || m.collision_stay || m.collision_exit)
      return true;
  }
  return false;
}

/// Whether a contact of `c` reaches anyone: a component with that kind of moment on the collider's
/// object, or (collisions) on the object of the body it moves with, which hears its children's.
bool heard(const Collider& c, bool trigger) {
  if (hears_contacts(c.object(), trigger)) return true;
  const RigidBody* b = c.attached_rigidbody();
  return !trigger && b && &b->object() != &c.object() && hears_contacts(b->object(), trigger);
}

}  // namespace

void Physics::record_contacts() {
  // Only contacts someone can hear of are kept: a pile of crates that nobody listens to costs
  // nothing here. Every list keeps its room from step to step, so a steady step allocates nothing.
  auto side = [](const btCollisionObject* o, int child) -> Collider* {
    if (Collider* c = collider_of(o)) return c;
    if (RigidBody* b = body_of(o)) {
      for (Collider* c : b->colliders_)
        if (c->child_index_ == child) return c;
      return b->colliders_.empty() ? nullptr : b->colliders_[0];
    }
    return nullptr;
  };
  auto material_velocity = [](Collider* c, Vec3 p) -> Vec3 {
    RigidBody* b = c->attached_rigidbody();
    if (!b || !b->body_) return {};
    Vec3 com = from_bt(b->body_->getCenterOfMassPosition());
    return b->pending_velocity_ + cross(b->pending_angular_, p - com);
  };
  std::vector<RawContact>& raw = w_->raw;
  raw.clear();
  int n = w_->dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = w_->dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > 0) continue;
      Collider* a = side(m->getBody0(), pt.m_index0);
      Collider* b = side(m->getBody1(), pt.m_index1);
      if (!a || !b || a == b || !a->registered_ || !b->registered_) continue;
      bool trigger = a->is_trigger || b->is_trigger;
      if (!heard(*a, trigger) && !heard(*b, trigger)) continue;
      // Pairs go in the order their colliders were first registered: the same run gives the
      // same order, wherever the colliders lie in memory.
      bool swap = b->serial_ < a->serial_;
      if (swap) std::swap(a, b);
      Vec3 normal = from_bt(pt.m_normalWorldOnB);  // from body 1 towards body 0
      Vec3 point = from_bt(swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
      raw.push_back({a,
                     b,
                     a->serial_,
                     b->serial_,
                     {point, swap ? -normal : normal, pt.getDistance()},
                     static_cast<uint32_t>(raw.size())});
    }
  }
  // Points grouped by pair, each pair's in the order the step found them (std::stable_sort would
  // ask the heap for a buffer every step).
  std::sort(raw.begin(), raw.end());
  ContactPairs& now = w_->gathering;
  now.clear();
  for (size_t r = 0; r < raw.size();) {
    ContactPair cp;
    cp.key_a = raw[r].key_a, cp.key_b = raw[r].key_b;
    cp.serial_a = raw[r].serial_a, cp.serial_b = raw[r].serial_b;
    cp.a = cp.key_a, cp.b = cp.key_b;
    cp.trigger = cp.key_a->is_trigger || cp.key_b->is_trigger;
    cp.velocity_a = material_velocity(cp.key_a, raw[r].point.point);
    cp.velocity_b = material_velocity(cp.key_b, raw[r].point.point);
    cp.first = static_cast<uint32_t>(now.points.size());
    for (; r < raw.size() && raw[r].serial_a == cp.serial_a && raw[r].serial_b == cp.serial_b; ++r)
      now.points.push_back(raw[r].point);
    cp.count = static_cast<uint32_t>(now.points.size()) - cp.first;
    now.pairs.push_back(std::move(cp));
  }

  auto emit = [&](ContactEvent::Kind kind, const ContactPair& cp, const std::vector<ContactPoint>& points) {
    auto one = [&](const Handle<Collider>& self, const Handle<Collider>& other, bool flip) {
      if (w_->events_used == w_->events.size()) w_->events.emplace_back();
      ContactEvent& e = w_->events[w_->events_used++];
      e.kind = kind, e.trigger = cp.trigger, e.self = self, e.other = other;
      e.collision.contacts.clear();  // keeps its room
      if (!cp.trigger) {
        e.collision.relative_velocity = flip ? cp.velocity_a - cp.velocity_b : cp.velocity_b - cp.velocity_a;
        for (uint32_t p = cp.first; p < cp.first + cp.count; ++p)
          e.collision.contacts.push_back(
              {points[p].point, flip ? -points[p].normal : points[p].normal, points[p].separation});
      }
    };
    one(cp.a, cp.b, false);
    one(cp.b, cp.a, true);
  };
  for (const ContactPair& cp : w_->ended.pairs) emit(ContactEvent::Exit, cp, w_->ended.points);
  w_->ended.clear();
  // Both lists are in key order: one walk tells new pairs from those that stay, and those that went.
  const std::vector<ContactPair>& before = w_->pairs.pairs;
  size_t o = 0;
  for (const ContactPair& cp : now.pairs) {
    while (o < before.size() && before[o] < cp) ++o;
    bool stays = o < before.size() && !(cp < before[o]);
    emit(stays ? ContactEvent::Stay : ContactEvent::Enter, cp, now.points);
  }
  size_t k = 0;
  for (const ContactPair& cp : before) {
    while (k < now.pairs.size() && now.pairs[k] < cp) ++k;
    if (k == now.pairs.size() || cp < now.pairs[k]) emit(ContactEvent::Exit, cp, w_->pairs.points);
  }
  std::swap(w_->pairs, w_->gathering);
}

void Physics::physics_contacts() {
  // Delivered from a list of our own: callbacks may destroy, deactivate or spawn freely.
  std::swap(w_->events, w_->delivering);
  const size_t count = std::exchange(w_->events_used, 0);
  for (size_t i = 0; i < count; ++i) {
    ContactEvent& e = w_->delivering[i];
    Collider* self = e.self.get();
    Collider* other = e.other.get();
    if (!self || !other || self->object().destroy_pending()) continue;
    SceneObject& target = self->object();
    if (e.trigger) {
      auto moment = e.kind == ContactEvent::Enter  ? &Moments::trigger_enter
                    : e.kind == ContactEvent::Stay ? &Moments::trigger_stay
                                                   : &Moments::trigger_exit;
      game_.deliver_trigger(target, moment, *other);
    } else {
      auto moment = e.kind == ContactEvent::Enter  ? &Moments::collision_enter
                    : e.kind == ContactEvent::Stay ? &Moments::collision_stay
                                                   : &Moments::collision_exit;
      e.collision.collider = other;
      e.collision.rigidbody = other->attached_rigidbody();
      e.collision.transform = &other->transform();
      game_.deliver_collision(target, moment, e.collision);
      // The body's own object hears about its children's collisions too.
      RigidBody* body = self->attached_rigidbody();
      if (body && &body->object() != &target && e.self.get() && !body->object().destroy_pending())
        game_.deliver_collision(body->object(), moment, e.collision);
    }
  }
}

}  // namespace sg
