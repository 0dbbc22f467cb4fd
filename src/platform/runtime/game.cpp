// The game: what it owns, its systems, and the lists of components by moment.
#include "platform/runtime/game.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>

#include "platform/runtime/loads.hpp"
#include "platform/runtime/moment_steps.hpp"
#include "platform/store/store.hpp"

namespace sg {

size_t Game::next_shared_index() {
  static std::atomic<size_t> next{0};
  return next++;
}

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
  // Objects go in no particular order here: cut the hierarchy first, so a collider that leaves
  // physics as its object goes does not reach up into a parent that went before it.
  for (auto& o : objects_) o->transform_.parent_ = nullptr;
  objects_.clear();
}

void Game::remove_system(System* s) { std::erase(systems_, s); }

// ----- Moment lists

void Game::component_created(Component& c) { created(c); }

void Game::component_live(Component& c, bool live) {
  if (live)
    live_on(c);
  else
    live_off(c);
}

// ----- Activation: the walk that makes a subtree live or not (the per-component steps are folded in
// from moment_steps.hpp, as in the record walks of subtree_record.cpp).

void SceneObject::refresh_active(bool parent_active, bool renewing) {
  bool now = parent_active && active_self_;
  renewing = renewing || renew_pending_;
  if (!in_scene_) {
    active_in_hierarchy_ = now;
    return;
  }
  if (now == active_in_hierarchy_) {  // the children's inputs did not change either
    // A renewed subtree that stays inactive here is renewed when it is next activated.
    if (renewing && !now) renew_pending_ = true;
    return;
  }
  active_in_hierarchy_ = now;
  if (now) {
    if (renewing) {
      renew_pending_ = false;
      for (auto& c : components_) c->created_ = c->started_ = c->start_pending_ = false;
    }
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->created_) game_->component_created(*c);
      if (!active_in_hierarchy_) {  // "created" deactivated us again
        if (renewing) mark_renewed_children();
        return;
      }
      if (c->enabled_ && !c->live_enabled_) game_->component_live(*c, true);
    }
  } else {
    for (auto& c : components_) {
      if (c->live_enabled_) game_->component_live(*c, false);
      c->stop_all_routines();
    }
  }
  refresh_children(renewing);
}

void SceneObject::refresh_children(bool renewing) {
  // By index, without a copy of the list: a moment below may re-parent children, and then the walk
  // starts over. A child already walked returns at once (its state matches its parent's).
  const TransformList& kids = transform_.children();
  for (size_t i = 0; i < kids.size(); ++i) {
    const uint32_t version = transform_.children_version_;
    kids[i]->object().refresh_active(active_in_hierarchy_, renewing);
    if (transform_.children_version_ != version) i = static_cast<size_t>(-1);
  }
}

void SceneObject::mark_renewed_children() {
  for (Transform* ch : transform_.children()) ch->object().renew_pending_ = true;
}
void Game::run_list(std::vector<MomentEntry>& list) {
  // Components that join during the pass wait for the next frame; the list may grow (and move)
  // while it runs, so it is read by index.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    const MomentEntry e = list[i];
    if (!e.c) continue;
    if (!e.run) {
      e.fn(*e.c);
      continue;
    }
    // A class that works in runs gets the places of its components that stand together (empty
    // places between them go along).
    size_t end = i + 1;
    while (end < n && (list[end].fn == e.fn || !list[end].c)) ++end;
    MomentRun run(list, i, end);
    e.run(run);
    i = end - 1;
  }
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
  if (os_) os_->open_url(u);
  return true;
}

}  // namespace sg
