// Templates and scenes: reading them by resource name, loading at once or in the background, and
// the scene change at the end of a frame.
#include <algorithm>

#include "platform/runtime/game.hpp"

namespace sg {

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
    if (l->cancelled) {
      async_loads_.erase(async_loads_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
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

}  // namespace sg
