#include "platform/runtime/game.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <new>

#include "platform/store/store.hpp"

extern char** environ;

namespace sg {

Game::Game() : Game(Options{}) {}

Game::Game(Options options) : options_(std::move(options)), random_(options_.seed) {
  log_.set_echo(options_.echo_log);
  store_ = std::make_unique<PersistentStore>(options_.store_path);
  copy_store_notices();
  if (!options_.game_dir.empty()) {
    auto m = load_manifest(options_.game_dir);
    if (m) {
      manifest_ = *m.value;
    } else {
      for (auto& e : m.errors) log_.log(e);
      manifest_.dir = options_.game_dir;
    }
  }
}

Game::~Game() {
  // Free objects without running moments: the game is going away, not the scene.
  systems_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_) c->stop_all_routines();
  objects_.clear();
}

void Game::remove_system(System* s) { std::erase(systems_, s); }

// ----- Moment lists

void Game::component_created(Component& c) {
  if (c.created_) return;
  c.created_ = true;
  if (c.info_->moments.created) c.info_->moments.created(c);
}

void Game::join_lists(Component& c) {
  const Moments& m = c.info_->moments;
  if (m.frame) {
    c.frame_slot_ = static_cast<int32_t>(frame_list_.size());
    frame_list_.push_back({&c, m.frame});
  }
  if (m.physics_step) {
    c.physics_slot_ = static_cast<int32_t>(physics_list_.size());
    physics_list_.push_back({&c, m.physics_step});
  }
  if (m.gui) {
    c.gui_slot_ = static_cast<int32_t>(gui_list_.size());
    gui_list_.push_back({&c, m.gui});
  }
}

void Game::component_live(Component& c, bool live) {
  const Moments& m = c.info_->moments;
  if (live) {
    if (c.live_enabled_ || c.destroy_pending_) return;
    c.live_enabled_ = true;
    if (!c.started_ && !m.first_frame) c.started_ = true;
    if (c.started_) {
      join_lists(c);
    } else if (!c.start_pending_) {
      // It joins the moment lists after its first frame: no other moment comes before that.
      c.start_pending_ = true;
      start_pending_.emplace_back(&c);
    }
    if (m.enabled) m.enabled(c);
  } else {
    if (!c.live_enabled_) return;
    c.live_enabled_ = false;
    if (c.frame_slot_ >= 0) frame_list_[static_cast<size_t>(c.frame_slot_)].c = nullptr, frame_dirty_ = true;
    if (c.physics_slot_ >= 0)
      physics_list_[static_cast<size_t>(c.physics_slot_)].c = nullptr, physics_dirty_ = true;
    if (c.gui_slot_ >= 0) gui_list_[static_cast<size_t>(c.gui_slot_)].c = nullptr, gui_dirty_ = true;
    c.frame_slot_ = c.physics_slot_ = c.gui_slot_ = -1;
    if (m.disabled) m.disabled(c);
  }
}

void Game::run_list(std::vector<MomentEntry>& list) {
  // Components that join during the pass wait for the next frame; the list may grow (and move)
  // while it runs, so it is read by index.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i)
    if (MomentEntry e = list[i]; e.c) e.fn(*e.c);
}

void Game::run_first_frames() {
  // A first frame may make more components live: theirs run in the same pass (bounded against a
  // component that spawns itself on its first frame).
  constexpr int kMaxRounds = 16;
  for (int round = 0; round < kMaxRounds && !start_pending_.empty(); ++round) {
    std::vector<Handle<Component>> pending = std::move(start_pending_);
    start_pending_.clear();
    for (auto& h : pending) {
      Component* c = h.get();
      if (!c || !c->start_pending_) continue;
      c->start_pending_ = false;
      if (!c->live_enabled_ || c->started_) continue;  // queued again when it next becomes live
      c->started_ = true;
      c->info_->moments.first_frame(*c);
      if (Component* still = h.get(); still && still->live_enabled_ && still->frame_slot_ < 0 &&
                                      still->physics_slot_ < 0 && still->gui_slot_ < 0)
        join_lists(*still);
    }
  }
}

void Game::compact(std::vector<MomentEntry>& list, int32_t Component::*slot) {
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r)
    if (MomentEntry e = list[r]; e.c) {
      e.c->*slot = static_cast<int32_t>(w);
      list[w++] = e;
    }
  list.resize(w);
}

void Game::deliver_trigger(SceneObject& o, void (*Moments::*moment)(Component&, Collider&), Collider& other) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    auto fn = c->info_->moments.*moment;
    if (fn && c->live_enabled_) fn(*c, other);
  }
}

void Game::deliver_collision(SceneObject& o, void (*Moments::*moment)(Component&, const Collision&),
                             const Collision& col) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    auto fn = c->info_->moments.*moment;
    if (fn && c->live_enabled_) fn(*c, col);
  }
}

// ----- Objects

void Game::set_root(SceneObject& o, bool is_root) {
  if (!o.in_scene_) return;
  if (is_root) {
    if (std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
  } else {
    std::erase(roots_, &o);
  }
}

void Game::retag(SceneObject& o, Name old_tag, Name new_tag) {
  if (!old_tag.empty()) std::erase(tagged_[old_tag], &o);
  tagged_[new_tag].push_back(&o);
}

SceneObject& Game::create_object(std::string name, SceneObject* parent) {
  ObjectDesc d;
  d.name = std::move(name);
  return build(d, parent, false);
}

Name Game::BuildLists::tag_of(const std::string& text) {
  for (auto& [t, n] : tags)
    if (t == text) return n;
  Name n(text.empty() ? std::string_view("Untagged") : std::string_view(text));
  constexpr size_t kKept = 16;  // tags kept; past that a build of many tags interns each one
  if (tags.size() < kKept) tags.emplace_back(text, n);
  return n;
}

void Game::ObjectDeleter::operator()(SceneObject* o) const {
  Game& game = o->game();
  o->~SceneObject();
  Arena::poison(o, sizeof(SceneObject));
  game.free_object_slots_.push_back(o);
}

SceneObject* Game::new_object(std::string_view name) {
  void* mem;
  if (free_object_slots_.empty()) {
    mem = object_memory_.allocate(sizeof(SceneObject), alignof(SceneObject));
  } else {
    mem = free_object_slots_.back();
    free_object_slots_.pop_back();
    Arena::unpoison(mem, sizeof(SceneObject));
  }
  auto* o = new (mem) SceneObject(*this, std::string(name));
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
    if (later) lists.built.emplace_back(&cd, &c);
  }
  t.children_.reserve(d.children.size());
  for (const ObjectDesc& ch : d.children) construct(game, ch, o, lists);
  return o;
}

std::vector<SceneObject*> Game::build_all(const std::vector<const ObjectDesc*>& descs, SceneObject* parent,
                                          bool template_mode, const Vec3* position, const Quat* rotation) {
  // (Counting the tree first to size these lists costs more than letting them grow.)
  BuildLists lists;
  lists.plain.game = this;
  std::vector<SceneObject*> new_roots;
  new_roots.reserve(descs.size());
  for (const ObjectDesc* d : descs) new_roots.push_back(construct(*this, *d, nullptr, lists));

  // Configured values: references resolve among the objects of this build.
  BuildContext ctx;
  ctx.game = this;
  ctx.find = [&new_roots, template_mode](std::string_view path) -> SceneObject* {
    if (new_roots.empty()) return nullptr;
    if (template_mode) {
      Transform* t = new_roots[0]->transform().find(path);
      return t ? &t->object() : nullptr;
    }
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (SceneObject* r : new_roots)
      if (r->name() == first) {
        Transform* t = r->transform().find(rest);
        if (t) return &t->object();
      }
    return nullptr;
  };
  for (auto& [desc, comp] : lists.built) {
    for (const Applier& a : desc->fields)
      if (!a.plain()) a(*comp, ctx);
    if (desc->configure) desc->configure(*comp);
  }

  // Place the roots, then go live: created and enabled run now, parents first.
  for (SceneObject* r : new_roots) {
    if (parent) r->transform().set_parent(&parent->transform(), false);
    if (position) r->transform().set_position(*position);
    if (rotation) r->transform().set_rotation(*rotation);
  }
  std::vector<SceneObject*>* tag_list = nullptr;
  Name listed_tag;
  for (SceneObject* o : lists.made) {
    o->in_scene_ = true;
    o->active_in_hierarchy_ = false;
    if (!tag_list || o->tag_ != listed_tag) tag_list = &tagged_[listed_tag = o->tag_];  // nodes stay put
    tag_list->push_back(o);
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
  return new_roots;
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

void Game::destroy(SceneObject& o, float delay) {
  if (o.destroy_pending_) return;
  if (delay > 0) {
    delayed_destroys_.push_back({time_.time + delay, Handle<SceneObject>(&o)});
    return;
  }
  o.destroy_pending_ = true;
  destroy_queue_.emplace_back(&o);
}

void Game::destroy(Component& c) {
  if (c.destroy_pending_) return;
  destroy_components_.emplace_back(&c);
}

void Game::keep_across_loads(SceneObject& o) {
  Transform& root = o.transform().root();
  root.object().kept_ = true;
}

void Game::destroy_component_now(Component& c) {
  if (c.destroy_pending_) return;
  if (c.live_enabled_) component_live(c, false);
  c.destroy_pending_ = true;
  c.stop_all_routines();
  if (c.created_ && c.info_->moments.destroyed) c.info_->moments.destroyed(c);
  SceneObject& o = c.object();
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
}

void Game::destroy_now(SceneObject& o) {
  Handle<SceneObject> self(&o);
  // Disable first (the subtree goes inactive), then the destroyed moments, children before parents.
  if (o.active_in_hierarchy_) {
    o.active_self_ = false;
    o.refresh_active(false);
  }
  if (!self) return;
  TransformList kids = o.transform().children();
  for (Transform* k : kids) destroy_now(k->object());
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    c->stop_all_routines();
    c->destroy_pending_ = true;
    if (c->created_ && c->info_->moments.destroyed) c->info_->moments.destroyed(*c);
  }
  for (System* s : systems_) s->object_destroyed(o);
  // Detach.
  if (Transform* p = o.transform().parent()) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &o.transform()), sib.end());
    o.transform().parent_ = nullptr;
  } else {
    std::erase(roots_, &o);
  }
  for (Transform* k : o.transform().children_) k->parent_ = nullptr;
  o.transform().children_.clear();
  std::erase(tagged_[o.tag_], &o);
  // Free: swap the last object into this place.
  uint32_t idx = o.store_index_;
  std::unique_ptr<SceneObject, ObjectDeleter> dead = std::move(objects_[idx]);
  if (idx + 1 != objects_.size()) {
    objects_[idx] = std::move(objects_.back());
    objects_[idx]->store_index_ = idx;
  }
  objects_.pop_back();
  for (auto& c : dead->components_) c->stop_all_routines();
  dead.reset();
}

void Game::process_destruction() {
  for (size_t i = 0; i < delayed_destroys_.size();) {
    Delayed& d = delayed_destroys_[i];
    if (!d.target) {
      delayed_destroys_.erase(delayed_destroys_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (time_.time + 1e-7 >= d.due) {
      SceneObject* o = d.target.get();
      delayed_destroys_.erase(delayed_destroys_.begin() + static_cast<std::ptrdiff_t>(i));
      destroy(*o);
    } else {
      ++i;
    }
  }
  // Destroyed moments may destroy more: go until nothing is left (bounded against loops).
  for (int round = 0; round < 16 && (!destroy_queue_.empty() || !destroy_components_.empty()); ++round) {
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
  visit([&](SceneObject& o) {
    if (!found && o.active_in_hierarchy() && o.name() == name_or_path) found = &o;
  });
  return found;
}

SceneObject* Game::find_with_tag(std::string_view tag) const {
  auto it = tagged_.find(Name(tag));
  if (it == tagged_.end()) return nullptr;
  for (SceneObject* o : it->second)
    if (o->active_in_hierarchy()) return o;
  return nullptr;
}

std::vector<SceneObject*> Game::find_all_with_tag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  auto it = tagged_.find(Name(tag));
  if (it == tagged_.end()) return out;
  for (SceneObject* o : it->second)
    if (o->active_in_hierarchy()) out.push_back(o);
  return out;
}

size_t Game::count_with_tag(std::string_view tag) const {
  auto it = tagged_.find(Name(tag));
  if (it == tagged_.end()) return 0;
  size_t n = 0;
  for (SceneObject* o : it->second) n += o->active_in_hierarchy() ? 1 : 0;
  return n;
}

// ----- Templates

TemplateRef Game::find_template(std::string_view name, std::string& error) {
  // Only files: a scene's own templates are resolved by the scene reader, and the active scene's
  // must not leak into a scene or template being read.
  if (auto it = template_cache_.find(name); it != template_cache_.end()) return it->second;
  if (!valid_resource_name(name)) {
    error = "template name \"" + std::string(name) + "\" is not a valid resource name";
    return nullptr;
  }
  std::filesystem::path dir = options_.game_dir / "templates";
  std::filesystem::path file = dir / (std::string(name) + ".json");
  std::error_code ec;
  auto canon_dir = std::filesystem::weakly_canonical(dir, ec);
  auto canon = std::filesystem::weakly_canonical(file, ec);
  auto rel = canon.lexically_relative(canon_dir);
  if (ec || rel.empty() || *rel.begin() == "..") {
    error = "template \"" + std::string(name) + "\" lies outside the game's templates folder";
    return nullptr;
  }
  if (!std::filesystem::exists(canon, ec)) {
    error = "no template \"" + std::string(name) + "\" (looked for " + file.string() + ")";
    return nullptr;
  }
  template_cache_[std::string(name)] = nullptr;  // guards against a template that refers to itself
  SceneReadOptions read;
  read.templates = [this](std::string_view n, std::string& e) { return find_template(n, e); };
  read.game_dir = options_.game_dir;
  read.layer_names = &manifest_.layer_names;
  auto r = load_template_file(canon, std::string(name), read);
  if (!r) {
    template_cache_.erase(std::string(name));
    error.clear();
    for (auto& e : r.errors) error += (error.empty() ? "" : "\n") + e;
    return nullptr;
  }
  TemplateRef t = r.value;
  template_cache_[std::string(name)] = t;
  return t;
}

TemplateRef Game::load_template(std::string_view name) {
  std::string error;
  TemplateRef t = find_template(name, error);
  if (!t) log_.log(error.empty() ? "template \"" + std::string(name) + "\" could not be loaded" : error);
  return t;
}

// ----- Scenes

std::shared_ptr<SceneDesc> Game::read_scene(std::string_view name) {
  if (!valid_resource_name(name)) {
    log_.log("scene \"" + std::string(name) + "\" is not a valid scene name");
    return nullptr;
  }
  if (!manifest_.scenes.empty() && manifest_.index_of(name) < 0) {
    log_.log("scene \"" + std::string(name) + "\" is not in the game's build list");
    return nullptr;
  }
  SceneReadOptions read;
  read.templates = [this](std::string_view n, std::string& e) { return find_template(n, e); };
  read.game_dir = options_.game_dir;
  read.layer_names = &manifest_.layer_names;
  auto r = load_scene_file(options_.game_dir / "scenes" / (std::string(name) + ".json"), read);
  if (!r) {
    for (auto& e : r.errors) log_.log(e);
    return nullptr;
  }
  r.value->name = std::string(name);
  return r.value;
}

bool Game::load_scene(std::string_view name) {
  auto desc = read_scene(name);
  if (!desc) return false;
  next_scene_ = std::move(desc);
  return true;
}

bool Game::open_scene(std::string_view name) {
  auto desc = read_scene(name);
  if (!desc) return false;
  activate_scene(std::move(desc));
  return true;
}

bool Game::load_scene(int build_index) {
  if (build_index < 0 || static_cast<size_t>(build_index) >= manifest_.scenes.size()) {
    log_.log("no scene at build index " + std::to_string(build_index));
    return false;
  }
  return load_scene(manifest_.scenes[static_cast<size_t>(build_index)]);
}

std::shared_ptr<SceneLoad> Game::load_scene_async(std::string_view name) {
  auto l = std::make_shared<SceneLoad>();
  l->scene = std::string(name);
  async_loads_.push_back(l);
  return l;
}

void Game::update_async_loads() {
  // A load takes a few frames: the file is read and checked on the first, progress climbs to 0.9
  // and holds there until activation is allowed; activation happens with the scene change.
  constexpr float kProgressPerFrame = 0.3f;
  for (size_t i = 0; i < async_loads_.size();) {
    auto& l = async_loads_[i];
    ++l->frames;
    if (l->frames == 1) {
      l->desc = read_scene(l->scene);
      if (!l->desc) {
        l->failed = true;
        async_loads_.erase(async_loads_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    l->progress = std::min(0.9f, l->progress + kProgressPerFrame);
    if (l->progress >= 0.9f && l->allow_activation && !next_scene_) {
      next_scene_ = l->desc;
      pending_activation_ = l;
      async_loads_.erase(async_loads_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

void Game::activate_scene(std::shared_ptr<SceneDesc> desc) {
  // The old scene goes, but for what was kept across loads.
  std::vector<SceneObject*> old;
  for (SceneObject* r : roots_)
    if (!r->kept_) old.push_back(r);
  std::vector<Handle<SceneObject>> handles(old.begin(), old.end());
  for (auto& h : handles)
    if (SceneObject* o = h.get()) destroy_now(*o);
  scene_desc_ = std::move(desc);
  scene_name_ = scene_desc_->name;
  std::vector<const ObjectDesc*> descs;
  descs.reserve(scene_desc_->roots.size());
  for (const ObjectDesc& d : scene_desc_->roots) descs.push_back(&d);
  build_all(descs, nullptr, false, nullptr, nullptr);
}

void Game::change_scene() {
  if (!next_scene_) return;
  std::shared_ptr<SceneDesc> next = std::move(next_scene_);
  next_scene_.reset();
  activate_scene(std::move(next));
  if (pending_activation_) {
    pending_activation_->progress = 1;
    pending_activation_->done = true;
    pending_activation_.reset();
  }
}

bool Game::open_url(std::string_view url) {
  auto lower_starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  size_t host_at = lower_starts("https://") ? 8 : (lower_starts("http://") ? 7 : 0);
  if (host_at == 0 || url.size() <= host_at || url.size() > 2048) return false;
  for (char ch : url)
    if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f) return false;
  std::string u(url);
  opened_urls_.push_back(u);
  if (options_.allow_open_url) {
    // Handed to the desktop's opener as one argument: no shell ever sees it. The opener runs as a
    // grandchild so that it is reaped by the system, not left as a zombie of the game.
    const char* argv[] = {"xdg-open", u.c_str(), nullptr};
    pid_t child = fork();
    if (child == 0) {
      pid_t pid;
      int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
      _exit(rc == 0 ? 0 : 1);
    }
    if (child > 0) {
      int status;
      waitpid(child, &status, 0);
    }
  }
  return true;
}

// ----- The frame

void Game::copy_store_notices() {
  const auto& notices = store_->notices();
  for (; store_notices_seen_ < notices.size(); ++store_notices_seen_) log_.log(notices[store_notices_seen_]);
}

void Game::step(float dt) {
  dt = std::max(0.0f, dt);
  // Clocks.
  time_.unscaled_delta_time = dt;
  time_.delta_time = dt * std::max(0.0f, time_.time_scale);
  time_.time += time_.delta_time;
  time_.real_time += dt;
  uint64_t frame = time_.frame_count + 1;
  routines_.set_clock(time_.time, time_.real_time, frame);

  // 1. Input.
  input_.begin_frame();
  if (input_source) input_source(*this);
  for (System* s : systems_) s->input_received();

  // 2. First frames of the components that became live since the last frame: no other moment of a
  // component runs before its first frame. Then the physics steps: physics-step hooks, simulation, contacts,
  // then routines waiting for the step.
  run_first_frames();
  double target = time_.time;
  if (target - time_.physics_time > kMaxPhysicsPerFrame) time_.physics_time = target - kMaxPhysicsPerFrame;
  while (time_.physics_step > 0 && time_.physics_time + time_.physics_step <= target + 1e-9) {
    time_.in_physics_step = true;
    run_list(physics_list_);
    for (System* s : systems_) s->physics_simulate(time_.physics_step);
    for (System* s : systems_) s->physics_contacts();
    time_.in_physics_step = false;
    routines_.run_physics_step();
    time_.physics_time += time_.physics_step;
  }
  if (physics_dirty_) compact(physics_list_, &Component::physics_slot_), physics_dirty_ = false;

  // 3. First frames of what became live during the physics steps.
  run_first_frames();

  // 4. Every-frame hooks.
  run_list(frame_list_);
  if (frame_dirty_) compact(frame_list_, &Component::frame_slot_), frame_dirty_ = false;

  // 5. Routines that are due.
  routines_.run_due();

  // 6. Drawing, then the GUI pass over it.
  for (System* s : systems_) s->draw_scene();
  run_list(gui_list_);
  if (gui_dirty_) compact(gui_list_, &Component::gui_slot_), gui_dirty_ = false;
  for (System* s : systems_) s->present();

  // 7. End of frame routines.
  routines_.run_end_of_frame();

  // 8. What was destroyed this frame goes.
  process_destruction();

  // 9. Scene change.
  update_async_loads();
  change_scene();

  copy_store_notices();
  time_.frame_count = frame;
  if (frame_dirty_) compact(frame_list_, &Component::frame_slot_), frame_dirty_ = false;
  if (physics_dirty_) compact(physics_list_, &Component::physics_slot_), physics_dirty_ = false;
  if (gui_dirty_) compact(gui_list_, &Component::gui_slot_), gui_dirty_ = false;
}

}  // namespace sg
