#include "platform/kits/pool/object_pool.hpp"

#include <algorithm>

#include "platform/runtime/game.hpp"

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

const ObjectPool::Copy* ObjectPool::copy_of(const SceneObject& o) const {
  const uint32_t slot = o.keeper_slot();
  if (slot == 0 || slot > slots_.size()) return nullptr;
  const Copy& c = *slots_[slot - 1];
  // Another pool's slot, or a slot of an earlier object at the same place: not this pool's copy.
  return c.object.refers_to(o) ? &c : nullptr;
}

void ObjectPool::forget(Copy& c) {
  if (SceneObject* o = c.object.get(); o && copy_of(*o) == &c) o->set_keeper_slot(0);
  c.object = Handle<SceneObject>();
  c.raw = nullptr;
  c.free = false;
}

void ObjectPool::sweep() {
  for (auto& [t, list] : free_)
    std::erase_if(list, [&](uint32_t slot) { return !copies_[slot].object || !copies_[slot].free; });
  for (size_t i = 0; i < copies_.size(); ++i) {
    Copy& c = copies_[i];
    if (c.from && !c.object) {  // (a slot whose copy is being built has no template yet)
      c = Copy();
      unused_.push_back(static_cast<uint32_t>(i));
    }
  }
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

SceneObject* ObjectPool::acquire(const TemplateRef& t, const Vec3& position, const Quat& rotation) {
  if (!t) return nullptr;
  if (t.get() != last_template_) {  // copies mostly come in runs of one template
    last_free_ = &free_[t.get()];
    last_template_ = t.get();
  }
  std::vector<uint32_t>& free = *last_free_;
  while (!free.empty()) {
    Copy& c = *slots_[free.back()];
    free.pop_back();
    SceneObject* o = c.raw;
    if (!o || c.object.get() != o || !c.free) continue;  // destroyed while it waited (a scene change, say)
    if (o->active_self() || o->transform().parent()) {   // taken up by someone else meanwhile: theirs now
      forget(c);
      continue;
    }
    c.free = false;
    if (!game_.renew(*o, c.record, position, rotation)) {
      // Something was added to it, taken from it or moved within it during its use, so it cannot
      // come back as a fresh copy would: a fresh copy takes its place.
      forget(c);
      game_.destroy(*o);
      ++remade_;
      continue;
    }
    ++reused_;
    return o;
  }
  if (++made_ % kSweepEvery == 0) sweep();
  uint32_t slot;
  if (unused_.empty()) {
    slot = static_cast<uint32_t>(copies_.size());
    slots_.push_back(&copies_.emplace_back());
  } else {
    slot = unused_.back();
    unused_.pop_back();
  }
  // Its slot is taken before it is built: its moments may ask the pool for more (and grow it meanwhile).
  Copy& c = copies_[slot];
  SceneObject& o = game_.spawn(*t, position, rotation, c.record);
  c.from = t.get();
  c.free_list = &free;
  c.object = Handle<SceneObject>(&o);
  c.raw = &o;
  o.set_keeper_slot(slot + 1);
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
  game_.deactivate(o, c.record);
  c.free_list->push_back(o.keeper_slot() - 1);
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
  Stats s{made_, reused_, 0, remade_};
  for (const Copy& c : copies_) s.free += c.object && c.free ? 1 : 0;
  return s;
}

}  // namespace sg
