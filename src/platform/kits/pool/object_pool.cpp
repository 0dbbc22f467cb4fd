#include "platform/kits/pool/object_pool.hpp"

#include <algorithm>

namespace sg {

/// Hands delayed releases back when they are due. It lives on a hidden object kept across loads and
/// is enabled only while releases wait, so an idle pool costs a frame nothing.
class PoolClock : public Component {
 public:
  void on_frame() {
    ObjectPool& pool = pool_of(game());
    pool.release_due();
    if (pool.waiting_.empty()) set_enabled(false);
  }
};
SG_COMPONENT(PoolClock);

namespace {
/// How many copies may be made between two sweeps of the records of destroyed copies.
constexpr size_t kSweepEvery = 256;

}  // namespace

ObjectPool& pool_of(Game& game) {
  if (ObjectPool* p = game.service<ObjectPool>()) return *p;
  return game.set_service(std::make_shared<ObjectPool>(game));
}

ObjectPool::Copy* ObjectPool::copy_of(const SceneObject& o) {
  auto it = copies_.find(&o);
  if (it == copies_.end()) return nullptr;
  if (it->second.object.get() != &o) {  // a destroyed copy's place, now used by another object
    copies_.erase(it);
    return nullptr;
  }
  return &it->second;
}

SceneObject* ObjectPool::acquire(std::string_view name, Vec3 position, Quat rotation) {
  std::string error;
  TemplateRef t = game_.find_template(name, error);  // cached by the game after the first read
  if (!t) {
    if (std::find(unknown_reported_.begin(), unknown_reported_.end(), name) == unknown_reported_.end()) {
      unknown_reported_.emplace_back(name);
      game_.log().log("ObjectPool: no template '" + std::string(name) + "' to hand out, nothing spawned" +
                      (error.empty() ? "" : " (" + error + ")"));
    }
    return nullptr;
  }
  return acquire(t, position, rotation);
}

SceneObject* ObjectPool::acquire(const TemplateRef& t, Vec3 position, Quat rotation) {
  if (!t) return nullptr;
  auto& free = free_[t.get()];
  while (!free.empty()) {
    SceneObject* o = free.back();
    free.pop_back();
    Copy* c = copy_of(*o);
    if (!c || !c->free) continue;  // destroyed while it waited (a scene change, say)
    c->free = false;
    for (const Pose& p : c->children) {  // most copies come back as they went: leave those alone
      if (p.t->local_position() != p.position) p.t->set_local_position(p.position);
      if (p.t->local_rotation() != p.rotation) p.t->set_local_rotation(p.rotation);
      if (p.t->local_scale() != p.scale) p.t->set_local_scale(p.scale);
    }
    o->transform().set_pose(position, rotation);
    game_.renew(*o);
    o->set_active(true);
    ++reused_;
    return o;
  }
  if (++made_ % kSweepEvery == 0)
    std::erase_if(copies_, [](const auto& kv) { return kv.second.object.get() != kv.first; });
  SceneObject& o = game_.spawn(*t, position, rotation);
  Copy c{Handle<SceneObject>(&o), t.get(), {}, false, 0};
  // The subtree's poses as the template made them, to put back on reuse.
  std::vector<Transform*> stack(o.transform().children().begin(), o.transform().children().end());
  while (!stack.empty()) {
    Transform* ch = stack.back();
    stack.pop_back();
    c.children.push_back({ch, ch->local_position(), ch->local_rotation(), ch->local_scale()});
    stack.insert(stack.end(), ch->children().begin(), ch->children().end());
  }
  copies_.insert_or_assign(&o, std::move(c));
  return &o;
}

void ObjectPool::release(SceneObject& o, float delay) {
  Copy* c = copy_of(o);
  if (!c) {
    game_.destroy(o, delay);
    return;
  }
  if (c->free) return;
  if (delay <= 0) {
    release_now(o, *c);
    return;
  }
  waiting_.push_back({game_.time().time + delay, Handle<SceneObject>(&o), c->releases});
  // The clock that hands it back (made once, kept across loads, enabled while releases wait).
  PoolClock* pc = clock_.get();
  if (!pc) {
    SceneObject& holder = game_.create_object("ObjectPool");
    game_.keep_across_loads(holder);
    pc = &holder.add<PoolClock>();
    clock_ = Handle<PoolClock>(pc);
  }
  pc->set_enabled(true);
}

void ObjectPool::release_now(SceneObject& o, Copy& c) {
  c.free = true;
  ++c.releases;
  if (o.transform().parent()) o.transform().set_parent(nullptr);
  o.set_active(false);
  free_[c.from].push_back(&o);
}

void ObjectPool::release_due() {
  double now = game_.time().time;
  // Releases may add more waits (a released copy's "disabled" moment may release another one).
  std::vector<Waiting> due;
  std::erase_if(waiting_, [&](const Waiting& w) {
    if (w.due > now + 1e-9) return false;
    due.push_back(w);
    return true;
  });
  for (const Waiting& w : due) {
    SceneObject* o = w.object.get();
    if (!o) continue;
    Copy* c = copy_of(*o);
    if (c && !c->free && c->releases == w.releases) release_now(*o, *c);
  }
}

ObjectPool::Stats ObjectPool::stats() const {
  Stats s{made_, reused_, 0};
  for (auto& [t, list] : free_)
    for (SceneObject* o : list) {
      auto it = copies_.find(o);
      if (it != copies_.end() && it->second.object.get() == o && it->second.free) ++s.free;
    }
  return s;
}

}  // namespace sg
