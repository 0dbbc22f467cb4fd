// What lives in a loading scene (the press-to-continue prompts and the progress bars, all reading
// the loading service), and the game's own loading overlay: one object kept across scene loads that
// fades in over the current scene, loads the next one behind it and fades out once it stands.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/handle.hpp"
#include "platform/base/name.hpp"
#include "platform/classes/family.hpp"
#include "platform/classes/needs.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

class Collider;
class Game;
struct SceneLoad;

// ----- The loading overlay

class LoadingScreen : public Component {
 public:
  SG_FIELDS_BEGIN(LoadingScreen);
  SG_FIELD(Handle<Image>, background);
  SG_FIELD(Handle<Image>, topPanel);
  SG_FIELD(Handle<Image>, downPanel);
  SG_FIELD(Handle<Image>, loader);
  SG_FIELD(Handle<Label>, status);
  SG_FIELD(Handle<Slider>, progressBar);
  SG_FIELD(float, animationSpeed) = 1.25f;  ///< alpha change per second
  SG_STATE(std::string, loadingScene);      ///< the scene being loaded ("" when idle)
  SG_STATE(float, alpha) = 0;               ///< of the five graphics and the bar (not clamped)

 private:
  SG_STATE(bool, failed_) = false;     // the load failed or was stopped: fading out without a new scene
  SG_STATE(std::string, from_scene_);  // the scene the load started over
  SG_FIELDS_END();

 public:
  /// The template spawned for the overlay on first use (game/templates/LoadingScreen.json).
  static constexpr const char* kTemplate = "LoadingScreen";

  /// Shows the overlay (made on first use, kept across loads) and loads `scene` behind it. False,
  /// with a log line, when the scene is not in the build list, the overlay cannot be made, or a
  /// load is already under way (that one goes on). A scene that fails to read fades the overlay out
  /// over the scene that stays.
  static bool LoadScene(Game& game, std::string_view scene);
  /// The game's overlay, or null before the first use.
  static LoadingScreen* instance(Game& game);

  void on_created();
  void on_frame();

 private:
  void set_alpha(float a);
  std::shared_ptr<SceneLoad> loadingProcess;
};

/// The overlay shared by the whole running game.
struct LoadingScreenShared {
  Handle<LoadingScreen> instance;
};

/// The action of a control that names a scene to go to (the scene loaders take it).
inline constexpr char kChangeToSceneAction[] = "ChangeToScene";

/// Loads a scene, named by a button, behind the loading overlay.
class LoadScene : public Component {
 public:
  static void describe(ClassBuilder<LoadScene>& c);
  void ChangeToScene(const std::string& scene);
};

/// Loads `sceneName` behind the loading overlay when a collider enters (or leaves) its trigger volume.
class LoadSceneTrigger : public Component {
 public:
  SG_FIELDS_BEGIN(LoadSceneTrigger);
  SG_FIELD(bool, onTriggerExit) = false;
  SG_FIELD(bool, onlyLoadWithTag) = false;
  SG_FIELD(std::string, objectTag);
  SG_FIELD(std::string, sceneName);
  SG_FIELDS_END();

  void on_trigger_enter(Collider& other);
  void on_trigger_exit(Collider& other);
  void needs(Needs& n) const { n.scenes = {sceneName}; }

 private:
  void consider(Collider& other, bool leaving);
  NameOf tag_name_;
};

// ----- Press to continue

/// What tells the press-to-continue prompts apart: one row per class. A prompt activates the held
/// level once it is ready: when nothing else is asked, in the first frame it is ready. A prompt in
/// a scene with no load under way says so in one line at its first frame.
struct ContinueRow {
  const char* name;
  bool label;             ///< has a label, hidden until the level is ready
  bool waits_for_key;     ///< only in a frame in which any key or touch goes down
  bool waits_for_action;  ///< only by its action `startgame`
  float listen_delay;     ///< seconds of game time before it starts listening
};

// clang-format off
inline constexpr ContinueRow kContinues[] = {
  {.name = "PressAnyKeyToContinue",   .label = true,  .waits_for_key = true,  .waits_for_action = false, .listen_delay = 0},
  {.name = "PressAnyKeyToContinue1",  .label = false, .waits_for_key = false, .waits_for_action = false, .listen_delay = 0},
  {.name = "PressFunctionToContinue", .label = true,  .waits_for_key = false, .waits_for_action = true,  .listen_delay = 0},
  {.name = "ContinueTime",            .label = false, .waits_for_key = false, .waits_for_action = false, .listen_delay = 0.5f},
};
// clang-format on

template <ClassName N>
class PressToContinue : public Component {
  static constexpr const ContinueRow& R = row_named(kContinues, N.view());

 public:
  SG_FIELDS_BEGIN(PressToContinue);
  SG_FIELD_IF(R.label, Handle<Label>, text);  ///< unset: the label on its own object
  SG_STATE(bool, sceneIsReady) = false;
  SG_FIELDS_END();

  static void describe(ClassBuilder<PressToContinue>& c);
  void on_first_frame();
  /// Activates the level once it is ready (in a frame with a key down, for the rows that wait for one).
  void on_frame() requires(!R.waits_for_action) { continue_when_ready(); }
  /// Activates the loaded level when it is ready; does nothing before.
  void startgame();

 private:
  Routine Listen();
  void listen();
  void continue_when_ready();
  void activate();
};

// ----- Progress bars

/// The progress bars: one row per class (the two are alike).
struct ProgressBarRow {
  const char* name;
};

// clang-format off
inline constexpr ProgressBarRow kProgressBars[] = {
  {.name = "ProgressBar"},
  {.name = "ProgressBar1"},
};
// clang-format on

/// Shows the loading service's progress, in whole percent, on a slider (its range is 0 to 100).
template <ClassName N>
class LoadProgressBar : public Component {
  static constexpr const ProgressBarRow& R = row_named(kProgressBars, N.view());

 public:
  SG_FIELDS_BEGIN(LoadProgressBar);
  SG_FIELD(Handle<Slider>, slider);  ///< unset: the slider on its own object
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
};

}  // namespace sg
