// Building, spawning, destroying and finding scene objects.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/runtime/game.hpp"
#include "platform/runtime/loads.hpp"

namespace sg {

// Builds trees of scene objects in stages, makes them live, tears them down through queues and
// looks them up by name or tag. The build and spawn calls go through build_all, which runs
// stage_objects, stage_values and go_live in that order over one StagedBuild, so new objects join
// the roots and tag lists only at the end. destroy puts its target on a queue, and
// process_destruction empties the queues through destroy_now and destroy_component_now. objects_
// owns the objects, while roots_ and tagged_ hold bare pointers that must be dropped before a slot
// is reused.
void Game::set_root(SceneObject& o, bool is_root) {
  if (!o.in_scene_) return;
  if (is_root) {
    if (std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
  } else {
    std::erase(roots_, &o);
  }
}

void Game::retag(SceneObject& o, Name old_tag, Name new_tag) {
  if (!old_tag.empty())
    if (auto it = tagged_.find(old_tag); it != tagged_.end()) it->second.remove(&o);
  tagged_[new_tag].add(&o);
}

SceneObject& Game::create_object(std::string name, SceneObject* parent) {
  ObjectDesc d;
  d.name = std::move(name);
  return build(d, parent, false);
}

// A linear search over the tags this build has already met, keyed by the text as written; an empty
// text is kept under its own entry and yields kUntaggedTag.
Name Game::BuildLists::tag_of(const std::string& text) {
  for (auto& [t, n] : tags)
    if (t == text) return n;
  Name n(text.empty() ? std::string_view(kUntaggedTag) : std::string_view(text));
  constexpr size_t kKept = 16;  // tags kept; past that a build of many tags interns each one
  if (tags.size() < kKept) tags.emplace_back(text, n);
  return n;
}

// Ends the object but keeps its memory: the slot goes on the free list and stays poisoned until
// new_object takes it again. The game is read first because the object cannot be asked once its
// destructor has run.
void Game::ObjectDeleter::operator()(SceneObject* o) const {
  Game& game = o->game();
  o->~SceneObject();
  Arena::poison(o, sizeof(SceneObject));
  game.free_object_slots_.push_back(o);
}

// Takes the slot freed last, or fresh arena memory when none is free.
SceneObject* Game::new_object(std::string_view name) {
  void* mem;
  if (free_object_slots_.empty()) {
    // On a cache line: the walks that switch pooled copies read an object's first two lines only.
    mem = object_memory_.allocate(sizeof(SceneObject), std::max<size_t>(alignof(SceneObject), 64));
  } else {
    mem = free_object_slots_.back();
    free_object_slots_.pop_back();
    // Must come before the constructor below writes to the slot.
    Arena::unpoison(mem, sizeof(SceneObject));
  }
  auto* o = new (mem) SceneObject(*this, std::string(name));
  // The index is the place the next line fills. destroy_now relies on it to remove the object
  // without a search.
  o->store_index_ = static_cast<uint32_t>(objects_.size());
  objects_.emplace_back(o);
  return o;
}

// Phase one of a build: objects and components exist, nothing is live yet. Nothing else can see
// the new objects, so their fields are set directly: no setter needs to tell anyone.
SceneObject* Game::construct(Game& game, const ObjectDesc& d, SceneObject* parent, BuildLists& lists) {
  SceneObject* o = game.new_object(d.name);
  lists.made.push_back(o);
  o->tag_ = lists.tag_of(d.tag);
  o->set_layer(d.layer);
  o->active_self_ = d.active;
  // Parents are built before their children, so the parent's value is final here. An active child
  // under an inactive parent gets false.
  o->active_in_hierarchy_ = d.active && (!parent || parent->active_in_hierarchy_);
  Transform& t = o->transform();
  if (parent) {
    t.parent_ = &parent->transform();
    parent->transform_.children_.push_back(&t);
  }
  t.local_pos_ = d.position;
  t.local_rot_ = d.rotation.normalized();
  t.local_scale_ = d.scale;
  t.dirty_ = true;
  o->components_.reserve(d.components.size());
  for (const ComponentDesc& cd : d.components) {
    // An entry without a class or factory is skipped, so an object can end up with fewer
    // components than its description lists.
    if (!cd.cls || !cd.cls->factory) continue;
    Component& c = o->add(*cd.cls);
    c.enabled_ = cd.enabled;
    // Plain values are set now, while the description is at hand; the rest once all objects exist.
    bool later = static_cast<bool>(cd.configure);
    for (const Applier& a : cd.fields) {
      if (a.plain())
        a(c, lists.plain);
      else
        later = true;
    }
    // Keeps a pointer into the description, which must therefore stay alive and in place until
    // stage_values has finished.
    if (later) lists.built.emplace_back(&cd, &c);
  }
  t.children_.reserve(d.children.size());
  // Going depth first puts each parent ahead of its children in lists.made.
  for (const ObjectDesc& ch : d.children) construct(game, ch, o, lists);
  return o;
}

namespace {
using BuildClock = std::chrono::steady_clock;
// An infinite limit is answered without reading the clock.
bool past(BuildClock::time_point start, double max_seconds) {
  return max_seconds < std::numeric_limits<double>::infinity() &&
         std::chrono::duration<double>(BuildClock::now() - start).count() >= max_seconds;
}
}  // namespace

// Can be called again to continue: the count of new_roots is also the index of the next
// description. It returns nothing, so a caller with limits compares the two sizes to see whether
// roots remain.
void Game::stage_objects(StagedBuild& b, size_t max_objects, double max_seconds) {
  // A root is a unit: its subtree is made whole.
  auto start = BuildClock::now();
  size_t made = b.lists.made.size();
  b.lists.plain.game = this;
  while (b.new_roots.size() < b.descs->size()) {
    b.new_roots.push_back(construct(*this, *(*b.descs)[b.new_roots.size()], nullptr, b.lists));
    // Limits are tested after a whole root, so a call makes at least one if any is left and may
    // overshoot. With max_objects 10 and roots of 8 objects, it stops at 16.
    if (b.lists.made.size() - made >= max_objects || past(start, max_seconds)) break;
  }
}

// Returns false when a limit stopped it and true when the list is done; next_value keeps the place
// between calls. Run it once all roots are made, since find sees only those in new_roots.
bool Game::stage_values(StagedBuild& b, size_t max_components, double max_seconds) {
  // Configured values: references resolve among the objects of this build.
  BuildContext ctx;
  ctx.game = this;
  ctx.find = [&b](std::string_view path) -> SceneObject* {
    if (b.new_roots.empty()) return nullptr;
    // In template mode the path starts below the first root. Otherwise its first part names a
    // root.
    if (b.template_mode) {
      Transform* t = b.new_roots[0]->transform().find(path);
      return t ? &t->object() : nullptr;
    }
    // "Door/Hinge/Pin" splits into "Door" and "Hinge/Pin". If a root named Door lacks the rest,
    // the loop goes on to the next root of that name.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (SceneObject* r : b.new_roots)
      if (r->name() == first) {
        Transform* t = r->transform().find(rest);
        if (t) return &t->object();
      }
    return nullptr;
  };
  auto start = BuildClock::now();
  for (size_t n = 0; b.next_value < b.lists.built.size(); ++n) {
    // The clock is read once per 64 components, first when n is 63, so a time limit cannot stop a
    // call before 63 are done.
    if (n >= max_components || (n % 64 == 63 && past(start, max_seconds))) return false;
    auto& [desc, comp] = b.lists.built[b.next_value++];
    for (const Applier& a : desc->fields)
      if (!a.plain()) a(*comp, ctx);
    // Runs after the fields, so it can override what they set.
    if (desc->configure) desc->configure(*comp);
  }
  return true;
}

std::vector<SceneObject*> Game::go_live(StagedBuild& b, SceneObject* parent, const Vec3* position,
                                        const Quat* rotation) {
  // Place the roots, then go live: created and enabled run now, parents first.
  std::vector<SceneObject*>& new_roots = b.new_roots;
  for (SceneObject* r : new_roots) {
    // The parent comes first, then the given position and rotation, which replace the described
    // ones. A null pointer leaves the described value.
    if (parent) r->transform().set_parent(&parent->transform(), false);
    if (position) r->transform().set_position(*position);
    if (rotation) r->transform().set_rotation(*rotation);
  }
  TagList* tag_list = nullptr;
  Name listed_tag;
  // The whole build is listed before the first refresh_active, so a moment that looks up a tag
  // list already finds its later siblings there.
  for (SceneObject* o : b.lists.made) {
    o->in_scene_ = true;
    // Drops the value construct worked out, so that refresh_active below starts from inactive
    // objects.
    o->active_in_hierarchy_ = false;
    // The map is searched only when the tag differs from the previous object's, which spares runs
    // of equally tagged objects.
    if (!tag_list || o->tag_ != listed_tag) tag_list = &tagged_[listed_tag = o->tag_];  // nodes stay put
    tag_list->add(o);
  }
  for (SceneObject* r : new_roots)
    if (!parent) roots_.push_back(r);
  bool parent_active = parent ? parent->active_in_hierarchy() : true;
  if (new_roots.size() == 1) {
    new_roots[0]->refresh_active(parent_active);
  } else {
    // A root's moments may change the scene under the later roots: hold them by handle. (A single
    // root needs no handle, so a bare object does not pay for one.)
    std::vector<Handle<SceneObject>> held(new_roots.begin(), new_roots.end());
    for (auto& h : held)
      if (SceneObject* r = h.get()) r->refresh_active(parent_active);
  }
  // The move leaves the staged build without roots.
  return std::move(new_roots);
}

// destroy_now takes each subtree with it, so only the roots are walked.
void Game::discard(StagedBuild& b) {
  // Nothing of a staged build is live or in the scene: it goes without moments.
  std::vector<Handle<SceneObject>> roots(b.new_roots.begin(), b.new_roots.end());
  for (auto& h : roots)
    if (SceneObject* o = h.get()) destroy_now(*o);
  b.new_roots.clear();
  b.lists = BuildLists();
}

std::vector<SceneObject*> Game::build_all(const std::vector<const ObjectDesc*>& descs, SceneObject* parent,
                                          bool template_mode, const Vec3* position, const Quat* rotation,
                                          SubtreeRecord* record) {
  // (Counting the tree first to size these lists costs more than letting them grow.)
  StagedBuild b;
  // Points at the caller's vector. The temporary lists passed by build and spawn live until the
  // full call expression ends, which covers the build.
  b.descs = &descs;
  b.template_mode = template_mode;
  b.new_roots.reserve(descs.size());
  constexpr double kNoLimit = std::numeric_limits<double>::infinity();
  // Without limits both stages finish in one call, so the result of stage_values needs no check.
  stage_objects(b, SIZE_MAX, kNoLimit);
  stage_values(b, SIZE_MAX, kNoLimit);
  // Needs at least one description, as it reads the first root.
  if (record) Game::record(*b.new_roots.front(), *record);  // as built: no moment has run yet
  return go_live(b, parent, position, rotation);
}

SceneObject& Game::build(const ObjectDesc& desc, SceneObject* parent, bool as_template_root) {
  return *build_all({&desc}, parent, as_template_root, nullptr, nullptr).front();
}

SceneObject& Game::spawn(const Template& t, Vec3 position, Quat rotation, SceneObject* parent) {
  return *build_all({&t.root}, parent, true, &position, &rotation).front();
}

SceneObject* Game::spawn(const TemplateRef& t, Vec3 position, Quat rotation, SceneObject* parent) {
  if (!t) return nullptr;
  return &spawn(*t, position, rotation, parent);
}

SceneObject& Game::spawn(const Template& t, Vec3 position, Quat rotation, SubtreeRecord& record) {
  return *build_all({&t.root}, nullptr, true, &position, &rotation, &record).front();
}

// Zero or a negative delay queues the object for the next process_destruction. A positive one
// stores a due time: at time 10 with delay 2.5 it is 12.5. A delayed object is not marked pending,
// so it can still be destroyed sooner.
void Game::destroy(SceneObject& o, float delay) {
  if (o.destroy_pending_) return;
  if (delay > 0) {
    delayed_destroys_.push_back({time_.time + delay, Handle<SceneObject>(&o)});
    return;
  }
  o.destroy_pending_ = true;
  destroy_queue_.emplace_back(&o);
}

// The pending flag is set in destroy_component_now, not here, so a component can be queued twice;
// the second entry then finds an empty handle or the raised flag.
void Game::destroy(Component& c) {
  if (c.destroy_pending_) return;
  destroy_components_.emplace_back(&c);
}

// The mark goes on the topmost object, whichever object of the tree was passed.
void Game::keep_across_loads(SceneObject& o) {
  Transform& root = o.transform().root();
  root.object().kept_ = true;
}

void Game::destroy_component_now(Component& c) {
  if (c.destroy_pending_) return;
  // Switched off before the flag goes up, so disabling comes before the destroyed moment.
  if (c.live_enabled_) component_live(c, false);
  c.destroy_pending_ = true;
  c.stop_all_routines();
  if (c.created_ && c.info_->moments.destroyed) c.info_->moments.destroyed(c);
  // Fetched before the erase, since c must not be touched after it.
  SceneObject& o = c.object();
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it), ++o.components_version_;
  o.note_shape_change();
}

void Game::destroy_now(SceneObject& o) {
  // Disabling runs moments, which may destroy this very object; the handle tells whether there is
  // anything left to do.
  Handle<SceneObject> self(&o);
  // Disable first (the subtree goes inactive), then the destroyed moments, children before parents.
  if (o.active_in_hierarchy_) {
    o.active_self_ = false;
    o.refresh_active(false);
  }
  if (!self) return;
  // A copy, because each child removes itself from the parent's list as it goes.
  TransformList kids = o.transform().children();
  for (Transform* k : kids) destroy_now(k->object());
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    c->stop_all_routines();
    // Raised before the moment runs, so destroy_component_now returns at once for this component
    // and cannot erase it under the loop.
    c->destroy_pending_ = true;
    if (c->created_ && c->info_->moments.destroyed) c->info_->moments.destroyed(*c);
  }
  // Systems hear of it while the object still has its components and its parent link.
  each_system([&](System& s) { s.object_destroyed(o); });
  // Detach.
  if (Transform* p = o.transform().parent()) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &o.transform()), sib.end());
    ++p->children_version_;
    p->object().note_shape_change();
    o.transform().carry_physics_count(p, -1);
    o.transform().parent_ = nullptr;
  } else {
    std::erase(roots_, &o);
  }
  // Any child still listed must not keep a pointer to a parent about to be freed.
  for (Transform* k : o.transform().children_) k->parent_ = nullptr;
  o.transform().children_.clear();
  if (o.tag_slot_ != TagList::kNotListed)
    if (auto it = tagged_.find(o.tag_); it != tagged_.end()) it->second.remove(&o);
  // Free: swap the last object into this place.
  uint32_t idx = o.store_index_;
  // With five objects and index 1, the one at 4 moves to 1, takes index 1, and the list shrinks to
  // four. Order in objects_ is therefore not kept.
  std::unique_ptr<SceneObject, ObjectDeleter> dead = std::move(objects_[idx]);
  if (idx + 1 != objects_.size()) {
    objects_[idx] = std::move(objects_.back());
    objects_[idx]->store_index_ = idx;
  }
  objects_.pop_back();
  for (auto& c : dead->components_) c->stop_all_routines();
  // Runs ObjectDeleter, after objects_ is consistent again.
  dead.reset();
}

void Game::process_destruction() {
  for (size_t i = 0; i < delayed_destroys_.size();) {
    // The index moves on only when an entry stays, because an erase shifts the next one into its
    // place. The small tolerance lets an entry through when rounding puts its due time just above
    // the clock.
    Delayed& d = delayed_destroys_[i];
    if (!d.target) {
      delayed_destroys_.erase(delayed_destroys_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (time_.time + 1e-7 >= d.due) {
      // Read before the erase, which invalidates d.
      SceneObject* o = d.target.get();
      delayed_destroys_.erase(delayed_destroys_.begin() + static_cast<std::ptrdiff_t>(i));
      destroy(*o);
    } else {
      ++i;
    }
  }
  // Destroyed moments may destroy more: go until nothing is left (bounded against loops).
  for (int round = 0; round < 16 && (!destroy_queue_.empty() || !destroy_components_.empty()); ++round) {
    // Taken out of the member first, so moments can queue more while this batch runs; those wait
    // for the next round. What is left after 16 rounds stays queued for the next call.
    std::vector<Handle<Component>> comps = std::move(destroy_components_);
    destroy_components_.clear();
    for (auto& h : comps)
      if (Component* c = h.get()) destroy_component_now(*c);
    std::vector<Handle<SceneObject>> objs = std::move(destroy_queue_);
    destroy_queue_.clear();
    for (auto& h : objs)
      if (SceneObject* o = h.get()) destroy_now(*o);
  }
}

// ----- Finding

void Game::visit(const std::function<void(SceneObject&)>& f) const {
  // Pushing in reverse gives parents first and siblings in order: roots A (children B, C) and D
  // are visited A, B, C, D. The stack holds bare pointers, so f must not free objects still
  // waiting on it.
  std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    f(*o);
    auto& ch = o->transform().children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->object());
  }
}

SceneObject* Game::find(std::string_view name_or_path) const {
  if (name_or_path.find('/') != std::string_view::npos) {
    std::string_view p = name_or_path;
    // "/A/B" and "A/B" mean the same. A name with no slash at all is matched at any depth instead.
    if (p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    for (SceneObject* r : roots_)
      if (r->name() == first)
        if (Transform* t = r->transform().find(rest); t && t->object().active_in_hierarchy())
          return &t->object();
    return nullptr;
  }
  SceneObject* found = nullptr;
  // visit cannot stop early, so the test on found keeps the first match while the walk runs on.
  visit([&](SceneObject& o) {
    if (!found && o.active_in_hierarchy() && o.name() == name_or_path) found = &o;
  });
  return found;
}

// Gives the first active object in list order. Removed entries leave null holes, hence the null
// test here and in the other tag searches.
SceneObject* Game::find_with_tag(std::string_view tag) const {
  std::optional<Name> known = Name::known(tag);
  if (!known) return nullptr;
  auto it = tagged_.find(*known);
  if (it == tagged_.end()) return nullptr;
  for (SceneObject* o : it->second.with_holes())
    if (o && o->active_in_hierarchy()) return o;
  return nullptr;
}

std::vector<SceneObject*> Game::find_all_with_tag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  std::optional<Name> known = Name::known(tag);
  if (!known) return out;
  auto it = tagged_.find(*known);
  if (it == tagged_.end()) return out;
  for (SceneObject* o : it->second.with_holes())
    if (o && o->active_in_hierarchy()) out.push_back(o);
  return out;
}

// Hands out the live list itself, null holes and inactive objects included, so callers must
// filter. Null means no list exists for the tag; a list with no objects left is still returned.
const std::vector<SceneObject*>* Game::tag_list(Name tag) const {
  auto it = tagged_.find(tag);
  return it == tagged_.end() ? nullptr : &it->second.with_holes();
}

size_t Game::count_with_tag(std::string_view tag) const {
  std::optional<Name> known = Name::known(tag);
  return known ? count_with_tag(*known) : 0;
}

// Counts by walking the list, as its size would include holes and inactive objects.
size_t Game::count_with_tag(Name tag) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return 0;
  size_t n = 0;
  for (SceneObject* o : it->second.with_holes()) n += o && o->active_in_hierarchy() ? 1 : 0;
  return n;
}

// Stops at the first active object, so it is cheaper than comparing count_with_tag with zero.
bool Game::any_with_tag(Name tag) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return false;
  for (SceneObject* o : it->second.with_holes())
    if (o && o->active_in_hierarchy()) return true;
  return false;
}

}  // namespace sg
