// What lives in a loading scene (the press-to-continue prompts and the progress bars, all reading
// the loading service), and the game's own loading overlay: one object kept across scene loads that
// fades in over the current scene, loads the next one behind it and fades out once it stands.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/handle.hpp"
#include "platform/base/name.hpp"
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
  SG_STATE(float, alpha) = 0;               ///< of the five graphics (not clamped)

 private:
  SG_STATE(bool, failed_) = false;     // the load failed or was stopped: fading out without a new scene
  SG_STATE(std::string, from_scene_);  // the scene the load started over
  SG_FIELDS_END();

 public:
  /// The template spawned for the overlay on first use (game/templates/LoadingScreen.json).
  static constexpr const char* kTemplate = "LoadingScreen";

  /// Shows the overlay (made on first use) and loads `scene` behind it. False, with a log line, when
  /// the scene is not in the build list, the overlay cannot be made, or a load is already under way
  /// (that one goes on).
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

/// How a prompt activates the held level once it is ready.
enum class Activation : uint8_t {
  AnyKeyDown,  ///< in a frame in which any key or touch goes down
  Action,      ///< by its action `startgame`
  AtOnce,      ///< in the first frame it is ready
};

struct ContinueRow {
  bool label;  ///< has a label, hidden until the level is ready
  Activation activation;
  float listen_delay;  ///< seconds of game time before it starts listening
};

template <const ContinueRow& R>
class PressToContinue : public Component {
 public:
  SG_FIELDS_BEGIN(PressToContinue);
  SG_FIELD_IF(R.label, Handle<Label>, text);  ///< unset: the label on its own object
  SG_STATE(bool, sceneIsReady) = false;
  SG_FIELDS_END();

  static void describe(ClassBuilder<PressToContinue>& c);
  void on_first_frame();
  void on_frame() requires(R.activation != Activation::Action);
  /// Activates the loaded level when it is ready; does nothing before.
  void startgame();

 private:
  Routine Listen();
  void listen();
  void activate();
};

inline constexpr ContinueRow PressAnyKeyToContinue_row{true, Activation::AnyKeyDown, 0};
inline constexpr ContinueRow PressAnyKeyToContinue1_row{false, Activation::AtOnce, 0};
inline constexpr ContinueRow PressFunctionToContinue_row{true, Activation::Action, 0};
inline constexpr ContinueRow ContinueTime_row{false, Activation::AtOnce, 0.5f};
using PressAnyKeyToContinue = PressToContinue<PressAnyKeyToContinue_row>;
using PressAnyKeyToContinue1 = PressToContinue<PressAnyKeyToContinue1_row>;
using PressFunctionToContinue = PressToContinue<PressFunctionToContinue_row>;
using ContinueTime = PressToContinue<ContinueTime_row>;

// ----- Progress bars

struct ProgressBarRow {
  int unused;  // the two classes are alike
};

/// Shows the loading service's progress, in whole percent, on a slider (its range is 0 to 100).
template <const ProgressBarRow& R>
class LoadProgressBar : public Component {
 public:
  SG_FIELDS_BEGIN(LoadProgressBar);
  SG_FIELD(Handle<Slider>, slider);  ///< unset: the slider on its own object
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
};

inline constexpr ProgressBarRow ProgressBar_row{0};
inline constexpr ProgressBarRow ProgressBar1_row{1};
using ProgressBar = LoadProgressBar<ProgressBar_row>;
using ProgressBar1 = LoadProgressBar<ProgressBar1_row>;

}  // namespace sg
