// The loading service: shows a named loading scene at once, loads the level behind it and, with
// manual activation, holds the loaded level until something in the loading scene activates it. One
// service for the whole running game (`loading_screen_service_of`), so it outlives scene changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/listeners.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

class Component;
class Game;
struct SceneLoad;

class LoadingScreenService : public System {
 public:
  explicit LoadingScreenService(Game& game) : game_(game) {}

  /// Stops any load under way (cancelled: the objects it made go too) and forgets its listeners;
  /// the loading scene replaces the current one at the end of this frame and `level` loads behind
  /// it in the background from its first frame, so its progress is shown from 0. False, with a log line, when
  /// either scene is not in the build list or the loading scene cannot be read: nothing changes then. A level
  /// that fails to read leaves the loading scene up, with one "LoadingScreenService: ..." line giving the
  /// reader's errors.
  bool load(std::string_view level, bool manual_activation, std::string_view loading_scene);
  /// Lets the held level replace the loading scene (at the end of this frame). False, with a log
  /// line, when no loaded level waits for activation.
  bool activate();

  /// The load's progress in whole percent: 0 to 99 while loading, 100 once the level is loaded.
  int progress() const;
  /// Whether a loaded level is held, waiting for activation.
  bool waiting() const;
  /// Whether a level is loading or held (or about to load behind its loading scene).
  bool busy() const { return load_ != nullptr || pending_; }
  /// The level being loaded ("" when none).
  const std::string& level() const { return level_; }

  /// Calls `f` in every frame in which a loaded level waits for activation, for as long as `owner`
  /// lives or until the next load. The returned id removes it.
  int on_waiting(Component& owner, std::function<void()> f);
  void remove_listener(int id) { waiting_.remove(id); }

  /// Raises the waiting event and follows the load (first thing in every frame).
  void input_received() override;

 private:
  bool ready() const;
  void forget();
  void start_pending();
  Game& game_;
  std::shared_ptr<SceneLoad> load_;
  std::string level_;
  std::string loading_scene_;
  std::string from_scene_;  // the scene the load was asked in
  bool pending_ = false;    // the level starts loading once the loading scene stands
  bool shown_ = false;      // the loading scene has stood
  bool manual_ = false;
  Listeners<> waiting_;
};

/// The game's loading service (installed, and added as a system, on first use).
LoadingScreenService& loading_screen_service_of(Game& game);

}  // namespace sg
