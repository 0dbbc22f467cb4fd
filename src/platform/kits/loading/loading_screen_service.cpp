/*
 * Changes scenes in two steps: load() asks for the loading scene and records the wanted level,
 * then input_received(), run each frame, starts the background load once that scene is current and
 * follows it to its end. The load starts with activation barred; input_received() lifts the bar in
 * automatic mode, activate() in manual mode. Finishing, failing or being interrupted all return to
 * idle through forget().
 */
#include "platform/kits/loading/loading_screen_service.hpp"

#include <algorithm>
#include <cmath>

#include "platform/base/handle.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

// The engine's background load holds a loaded scene at this progress until activation is allowed.
constexpr float kHeldProgress = 0.9f;

// An empty name is refused, while a manifest that lists no scenes accepts every other name.
bool in_build_list(Game& game, std::string_view scene) {
  const Manifest& m = game.manifest();
  if (!scene.empty() && (m.scenes.empty() || m.index_of(scene) >= 0)) return true;
  game.log().log("LoadingScreenService: scene \"" + std::string(scene) + "\" is not in the build list");
  return false;
}

}  // namespace

bool LoadingScreenService::load(std::string_view level, bool manual_activation,
                                std::string_view loading_scene) {
  if (!in_build_list(game_, level) || !in_build_list(game_, loading_scene)) return false;
  if (!game_.load_scene(loading_scene)) return false;  // the loader logged why; the scene stays
  // Comes after the checks, so a refused request leaves a running load alone, and before the
  // assignments, since it clears level_.
  forget();
  level_ = std::string(level);
  loading_scene_ = std::string(loading_scene);
  // The switch waits for the end of the frame, so this is still the old scene; input_received()
  // keeps waiting while it sees this name.
  from_scene_ = game_.scene_name();
  pending_ = true;
  shown_ = false;
  manual_ = manual_activation;
  return true;
}

void LoadingScreenService::start_pending() {
  pending_ = false;
  load_ = game_.load_scene_async(level_);
  load_->allow_activation = false;  // not before the loading scene stands
  load_->quiet = true;              // a failure is told once, below
}

bool LoadingScreenService::ready() const {
  return load_ && !load_->failed && load_->progress >= kHeldProgress;
}

bool LoadingScreenService::waiting() const { return ready() && !load_->allow_activation; }

bool LoadingScreenService::activate() {
  if (!waiting()) {
    game_.log().log("LoadingScreenService: no loaded level waits for activation");
    return false;
  }
  load_->allow_activation = true;
  return true;
}

int LoadingScreenService::progress() const {
  if (!load_) return 0;
  if (ready() || load_->done) return 100;
  // A progress of 0.45 gives 0.45 / 0.9 * 100 = 50. The cap at 99 leaves 100 to a level that is
  // ready or done.
  return std::clamp(static_cast<int>(std::floor(load_->progress / kHeldProgress * 100)), 0, 99);
}

int LoadingScreenService::on_waiting(Component& owner, std::function<void()> f) {
  // The handle turns the listener into a no-op once its owner is gone.
  return waiting_.add([h = Handle<Component>(&owner), f = std::move(f)] {
    if (h.get()) f();
  });
}

void LoadingScreenService::forget() {
  // The load is shared, so dropping the pointer alone would not tell it to stop.
  if (load_) load_->cancelled = true;
  load_.reset();
  pending_ = false;
  level_.clear();
  waiting_ = Listeners<>();
}

void LoadingScreenService::input_received() {
  if (pending_) {
    if (game_.scene_name() == loading_scene_) {
      start_pending();  // its first frame: the bar starts from 0
    } else if (game_.scene_name() != from_scene_) {
      game_.log().log("LoadingScreenService: the loading scene \"" + loading_scene_ +
                      "\" was replaced before \"" + level_ + "\" started loading; its load is stopped");
      forget();
      return;
    }
  }
  if (!load_) return;
  if (load_->failed) {
    // Logged before forget(), which clears both the level's name and the load holding the error.
    game_.log().log("LoadingScreenService: level \"" + level_ +
                    "\" could not be loaded; the loading scene stays (" + load_->error + ")");
    forget();
    return;
  }
  // Tested before the scene's name, because an arrived level would otherwise look like the loading
  // scene being left early.
  if (load_->done) {
    forget();
    return;
  }
  // Something else changed the scene (the back key, a menu button): the level must not follow.
  if (game_.scene_name() == loading_scene_) {
    shown_ = true;
  } else if (shown_) {
    game_.log().log("LoadingScreenService: the loading scene \"" + loading_scene_ + "\" was left before \"" +
                    level_ + "\" came; its load is stopped");
    forget();
    return;
  }
  if (!ready()) return;
  if (!manual_) {
    load_->allow_activation = true;
  } else if (!load_->allow_activation && waiting_) {
    Listeners<> raise = waiting_;  // a listener may start a new load, which clears the list
    raise();
  }
}

LoadingScreenService& loading_screen_service_of(Game& game) {
  if (auto* s = game.service<LoadingScreenService>()) return *s;
  auto& s = game.set_service(std::make_shared<LoadingScreenService>(game));
  game.add_system(&s);
  return s;
}

}  // namespace sg
