// Templates and scenes: reading them by resource name, loading at once or in the background, and
// the scene change at the end of a frame.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <thread>

#include "platform/runtime/game.hpp"
#include "platform/runtime/loads.hpp"

namespace sg {

TemplateRef Game::find_template(std::string_view name, std::string& error) {
  // Only files: a scene's own templates are resolved by the scene reader, and the active scene's
  // must not leak into a scene or template being read. The cache is shared with the loading
  // threads; each thread notes the templates it is reading, so one that refers to itself is caught
  // without holding the lock while a file is read.
  {
    std::lock_guard lock(template_mutex_);
    if (auto it = template_cache_.find(name); it != template_cache_.end()) return it->second;
  }
  thread_local std::vector<std::pair<const Game*, std::string>> reading;
  for (auto& [g, n] : reading)
    if (g == this && n == name) return nullptr;  // a cycle: the reader that asked reports it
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
  SceneReadOptions read;
  read.templates = [this](std::string_view n, std::string& e) { return find_template(n, e); };
  read.game_dir = options_.game_dir;
  read.layer_names = &manifest_.layer_names;
  reading.emplace_back(this, std::string(name));
  auto r = load_template_file(canon, std::string(name), read);
  reading.pop_back();
  if (!r) {
    error.clear();
    for (auto& e : r.errors) error += (error.empty() ? "" : "\n") + e;
    return nullptr;
  }
  // Another thread may have read it meanwhile: everyone shares the first one kept.
  std::lock_guard lock(template_mutex_);
  return template_cache_.emplace(std::string(name), TemplateRef(r.value)).first->second;
}

TemplateRef Game::load_template(std::string_view name) {
  std::string error;
  TemplateRef t = find_template(name, error);
  if (!t) log_.log(error.empty() ? "template \"" + std::string(name) + "\" could not be loaded" : error);
  return t;
}

// ----- Scenes

std::shared_ptr<SceneDesc> Game::read_scene_file(std::string_view name, std::vector<std::string>& errors,
                                                 const std::function<void(size_t, size_t)>& progress) {
  if (!valid_resource_name(name)) {
    errors.push_back("scene \"" + std::string(name) + "\" is not a valid scene name");
    return nullptr;
  }
  if (!manifest_.scenes.empty() && manifest_.index_of(name) < 0) {
    errors.push_back("scene \"" + std::string(name) + "\" is not in the game's build list");
    return nullptr;
  }
  SceneReadOptions read;
  read.templates = [this](std::string_view n, std::string& e) { return find_template(n, e); };
  read.game_dir = options_.game_dir;
  read.layer_names = &manifest_.layer_names;
  read.progress = progress;
  // Another name of a scene loads that scene, under its own name.
  const std::string scene(manifest_.resolve(name));
  auto r = load_scene_file(options_.game_dir / "scenes" / (scene + ".json"), read);
  if (!r) {
    errors = std::move(r.errors);
    return nullptr;
  }
  r.value->name = scene;
  return r.value;
}

std::shared_ptr<SceneDesc> Game::read_scene(std::string_view name) {
  std::vector<std::string> errors;
  auto desc = read_scene_file(name, errors, nullptr);
  for (auto& e : errors) log_.log(e);
  return desc;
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

// ----- Background loads

namespace {

// Of the progress before the hold at 0.9, reading the file is this share and making the objects
// the rest. (Reading a level takes a few milliseconds per megabyte; making its objects longer.)
constexpr float kReadShare = 0.25f;
constexpr float kHeldProgress = 0.9f;
// Paced by frames (deterministic runs): the read is given a frame per this many bytes of the file,
// and each frame makes this many objects, then sets this many components' references.
constexpr size_t kPacedBytesPerFrame = 1 << 20;
constexpr size_t kPacedObjectsPerFrame = 1500;
constexpr size_t kPacedValuesPerFrame = 3000;
// In real time (the window): the most a frame spends making a loading level's objects, so the
// loading scene keeps its frame rate (seconds).
constexpr double kRealTimeSlice = 0.006;

size_t count_objects(const ObjectDesc& d) {
  size_t n = 1;
  for (const ObjectDesc& c : d.children) n += count_objects(c);
  return n;
}

}  // namespace

std::shared_ptr<SceneLoad> Game::load_scene_async(std::string_view name) {
  auto a = std::make_unique<AsyncLoad>();
  a->load = std::make_shared<SceneLoad>();
  a->load->scene = std::string(name);
  a->read = std::make_shared<SceneRead>();
  a->read->preparers = load_preparers_;
  std::error_code ec;
  auto size = std::filesystem::file_size(options_.game_dir / "scenes" / (std::string(name) + ".json"), ec);
  if (!ec) a->read_frames = 1 + static_cast<int>(size / kPacedBytesPerFrame);
  // The worker reads the file, its templates and their checks; it shares nothing with the frame
  // but the template cache (locked) and what it hands over.
  a->worker.start([this, read = a->read, scene = a->load->scene] {
    auto desc = read_scene_file(scene, read->errors, [&read](size_t done, size_t total) {
      read->total.store(total, std::memory_order_relaxed);
      read->bytes.store(done, std::memory_order_relaxed);
    });
    // The assets the level names are read and decoded here too, not while its objects are made.
    if (desc)
      for (auto& p : read->preparers) read->prepared.push_back(p->read_ahead(desc->assets));
    read->desc = std::move(desc);
    read->finished.store(true, std::memory_order_release);
  });
  std::shared_ptr<SceneLoad> l = a->load;
  async_loads_.push_back(std::move(a));
  return l;
}

void Game::finish_failed(AsyncLoad& a) {
  SceneLoad& l = *a.load;
  l.failed = true;
  std::string line = "scene \"" + l.scene + "\" was not loaded: ";
  for (size_t i = 0; i < a.read->errors.size(); ++i) line += (i ? "; " : "") + a.read->errors[i];
  if (a.read->errors.empty()) line += "it has errors";
  l.error = line;
  if (!l.quiet) log_.log(line);
}

void Game::advance(AsyncLoad& a) {
  SceneLoad& l = *a.load;
  const bool paced = load_pacing_ == LoadPacing::Frames;
  if (a.stage == AsyncLoad::Stage::Reading) {
    bool finished = a.read->finished.load(std::memory_order_acquire);
    if (paced) {
      l.progress =
          kReadShare * std::min(1.0f, static_cast<float>(l.frames) / static_cast<float>(a.read_frames + 1));
      if (l.frames < a.read_frames) return;
      if (!finished) a.worker.join();  // the schedule says it is done: wait for it
    } else {
      size_t total = a.read->total.load(std::memory_order_relaxed);
      if (total > 0)
        l.progress = kReadShare * static_cast<float>(a.read->bytes.load(std::memory_order_relaxed)) /
                     static_cast<float>(total);
      if (!finished) return;
    }
    if (a.worker.joinable()) a.worker.join();
    if (!a.read->desc) {
      finish_failed(a);
      return;
    }
    for (size_t i = 0; i < a.read->prepared.size(); ++i)
      a.read->preparers[i]->adopt(std::move(a.read->prepared[i]));
    a.read->prepared.clear();
    l.desc = a.read->desc;
    for (const ObjectDesc& d : l.desc->roots) {
      a.roots.push_back(&d);
      a.objects += count_objects(d);
    }
    a.build.descs = &a.roots;
    a.build.new_roots.reserve(a.roots.size());
    a.stage = AsyncLoad::Stage::Objects;
    l.progress = kReadShare;
    if (paced) return;  // the objects start next frame
  }
  const double slice = paced ? std::numeric_limits<double>::infinity() : kRealTimeSlice;
  // In real time a frame that spent its slice making objects does not also take the level live:
  // that comes next frame, so no frame pays for both.
  a.staged_this_frame = !paced && a.stage != AsyncLoad::Stage::Loaded;
  auto share = [&](float part) { return kReadShare + (kHeldProgress - kReadShare) * part; };
  if (a.stage == AsyncLoad::Stage::Objects) {
    stage_objects(a.build, paced ? kPacedObjectsPerFrame : SIZE_MAX, slice);
    const float made =
        a.objects ? static_cast<float>(a.build.lists.made.size()) / static_cast<float>(a.objects) : 1;
    l.progress = std::max(l.progress, share(0.8f * made));
    if (a.build.new_roots.size() < a.roots.size()) return;
    a.stage = AsyncLoad::Stage::Values;
    if (paced) return;
  }
  if (a.stage == AsyncLoad::Stage::Values) {
    bool all = stage_values(a.build, paced ? kPacedValuesPerFrame : SIZE_MAX, slice);
    const size_t n = a.build.lists.built.size();
    const float set = n ? static_cast<float>(a.build.next_value) / static_cast<float>(n) : 1;
    l.progress = std::max(l.progress, share(0.8f + 0.2f * set));
    if (!all) return;
    a.stage = AsyncLoad::Stage::Loaded;
    l.progress = kHeldProgress;
  }
}

void Game::update_async_loads() {
  // Loads move on at the end of the frame; a loaded one whose activation is allowed joins the
  // scene at the scene change that follows.
  for (size_t i = 0; i < async_loads_.size();) {
    AsyncLoad& a = *async_loads_[i];
    auto drop = [&] {
      discard(a.build);
      async_loads_.erase(async_loads_.begin() + static_cast<std::ptrdiff_t>(i));
    };
    if (a.load->cancelled) {
      drop();
      continue;
    }
    ++a.load->frames;
    advance(a);
    if (a.load->failed) {
      drop();
      continue;
    }
    if (a.stage == AsyncLoad::Stage::Loaded && a.load->allow_activation && !a.staged_this_frame &&
        !next_scene_ && !pending_activation_) {
      pending_activation_ = std::move(async_loads_[i]);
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
  if (pending_activation_) {
    // A background load: the old scene goes (but for what was kept), its objects join whole.
    std::unique_ptr<AsyncLoad> a = std::move(pending_activation_);
    std::vector<Handle<SceneObject>> old;
    for (SceneObject* r : roots_)
      if (!r->kept_) old.emplace_back(r);
    for (auto& h : old)
      if (SceneObject* o = h.get()) destroy_now(*o);
    scene_desc_ = a->load->desc;
    scene_name_ = scene_desc_->name;
    go_live(a->build, nullptr, nullptr, nullptr);
    a->load->progress = 1;
    a->load->done = true;
    return;
  }
  if (!next_scene_) return;
  std::shared_ptr<SceneDesc> next = std::move(next_scene_);
  next_scene_.reset();
  activate_scene(std::move(next));
}

}  // namespace sg
