// The step and its contacts: the simulation, the contact pairs it leaves, and their moments.
#include <map>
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

void Physics::record_contacts() {
  std::map<std::pair<Collider*, Collider*>, ContactPair> now;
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
  int n = w_->dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = w_->dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > 0) continue;
      Collider* a = side(m->getBody0(), pt.m_index0);
      Collider* b = side(m->getBody1(), pt.m_index1);
      if (!a || !b || a == b || !a->registered_ || !b->registered_) continue;
      bool swap = b < a;
      auto key = swap ? std::make_pair(b, a) : std::make_pair(a, b);
      auto [it, fresh] = now.try_emplace(key);
      ContactPair& cp = it->second;
      Vec3 normal = from_bt(pt.m_normalWorldOnB);  // from b towards a
      Vec3 point = from_bt(swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
      if (fresh) {
        cp.key_a = key.first, cp.key_b = key.second;
        cp.a = key.first, cp.b = key.second;
        cp.trigger = a->is_trigger || b->is_trigger;
        cp.velocity_a = material_velocity(key.first, point);
        cp.velocity_b = material_velocity(key.second, point);
      }
      cp.points.push_back({point, swap ? -normal : normal, pt.getDistance()});
    }
  }
  auto emit = [&](ContactEvent::Kind kind, const ContactPair& cp) {
    auto one = [&](const Handle<Collider>& self, const Handle<Collider>& other, bool flip) {
      ContactEvent e{kind, cp.trigger, self, other, {}};
      if (!cp.trigger) {
        e.collision.relative_velocity = flip ? cp.velocity_a - cp.velocity_b : cp.velocity_b - cp.velocity_a;
        for (const ContactPoint& p : cp.points)
          e.collision.contacts.push_back({p.point, flip ? -p.normal : p.normal, p.separation});
      }
      w_->events.push_back(std::move(e));
    };
    one(cp.a, cp.b, false);
    one(cp.b, cp.a, true);
  };
  for (const ContactPair& cp : w_->ended) emit(ContactEvent::Exit, cp);
  w_->ended.clear();
  for (auto& [key, cp] : now) emit(w_->pairs.count(key) ? ContactEvent::Stay : ContactEvent::Enter, cp);
  for (auto& [key, cp] : w_->pairs)
    if (!now.count(key)) emit(ContactEvent::Exit, cp);
  w_->pairs = std::move(now);
}

void Physics::physics_contacts() {
  // Delivered from a list of our own: callbacks may destroy, deactivate or spawn freely.
  std::vector<ContactEvent> events = std::move(w_->events);
  w_->events.clear();
  for (ContactEvent& e : events) {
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
