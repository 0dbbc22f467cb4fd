// How a level ends: the outcome managers count tagged objects every frame ("Player", "Game_Over"
// must remain, "Game_Win" must all go) and show the lose or win screen; the screens' actions retry,
// go to the menu or continue to the next level; the pause menu stops and restarts game time.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "flow/level_state.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/classes/needs.hpp"
#include "platform/kits/fade/fade_transition.hpp"
#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Fades to `scene` through `fader`, or loads it at once when there is no fader.
void fade_or_load(Game& game, const Handle<FadeTransition>& fader, const std::string& scene);

// ----- Outcome managers

/// What tells the outcome managers apart: one row per class. A manager checks the tags it watches
/// every frame and ends the level when one fails: lost when no active object carries a tag that must
/// stay, won when none carries the tag that must go. The first ending of a level is its only one.
struct ManagerRow {
  const char* name;
  bool player_must_stay;     ///< "Player"
  bool game_over_must_stay;  ///< "Game_Over" (the hostages)
  bool game_win_must_go;     ///< "Game_Win" (the targets)
  bool game_over_ui;         ///< has `gameOverUI`, shown when the level is lost
  bool destroys_objects;     ///< has `objToDestroy`, `objTo2Destroy` and `objTo3Destroy` (see on_frame)
};

// clang-format off
inline constexpr ManagerRow kManagers[] = {
  {.name = "GameManager",          .player_must_stay = true,  .game_over_must_stay = true,  .game_win_must_go = false, .game_over_ui = true,  .destroys_objects = true},
  {.name = "GameManager_2",        .player_must_stay = true,  .game_over_must_stay = true,  .game_win_must_go = true,  .game_over_ui = true,  .destroys_objects = false},
  {.name = "GameManager_FindTags", .player_must_stay = true,  .game_over_must_stay = true,  .game_win_must_go = true,  .game_over_ui = true,  .destroys_objects = false},
  {.name = "GameManager_Player",   .player_must_stay = true,  .game_over_must_stay = false, .game_win_must_go = true,  .game_over_ui = true,  .destroys_objects = false},
  {.name = "GameManager_Sniper",   .player_must_stay = false, .game_over_must_stay = false, .game_win_must_go = true,  .game_over_ui = false, .destroys_objects = false},
};
// clang-format on

/// The checks a manager can make, in the order they run: the column that turns one on, its tag,
/// whether the level is won (or lost) when no active object carries it, and why it was lost.
struct OutcomeCheck {
  bool ManagerRow::*on;
  const char* tag;
  bool wins;
  const char* why;
};
inline constexpr OutcomeCheck kOutcomeChecks[] = {
    {&ManagerRow::player_must_stay, kPlayerTag, false, "you were hit"},
    {&ManagerRow::game_over_must_stay, "Game_Over", false, "the hostage was hit"},
    {&ManagerRow::game_win_must_go, "Game_Win", true, ""},
};

/// The flag of one manager class, shared by the whole running game.
template <ClassName N>
struct ManagerFlag {
  bool GameIsOver = false;
};

template <ClassName N>
class OutcomeManager : public Component {
  static constexpr const ManagerRow& R = row_named(kManagers, N.view());

 public:
  SG_FIELDS_BEGIN(OutcomeManager);
  SG_FIELD_IF(R.game_over_ui, Handle<SceneObject>, gameOverUI);
  SG_FIELD_IF(R.game_over_ui, Handle<Label>, reasonText);  ///< says why the level was lost
  SG_FIELD(Handle<SceneObject>, completeLevelUI);
  SG_FIELD_IF(R.destroys_objects, Handle<SceneObject>, objToDestroy);
  SG_FIELD_IF(R.destroys_objects, Handle<SceneObject>, objTo2Destroy);
  SG_FIELD_IF(R.destroys_objects, Handle<SceneObject>, objTo3Destroy);
  SG_FIELDS_END();

  static void describe(ClassBuilder<OutcomeManager>& c);
  void on_first_frame();
  /// Runs the row's checks in order until one ends the level; nothing while the level is over. With
  /// the objects, the check that ends the level also destroys `objTo2Destroy` and `objTo3Destroy`.
  void on_frame();
  /// Ends the level as lost: shows `gameOverUI`. Nothing when the level has already ended.
  void EndGame() { lose(""); }
  /// Ends the level as won: shows `completeLevelUI` (with the objects, destroys `objToDestroy` and
  /// `objTo3Destroy`). Nothing when the level has already ended.
  void WinLevel();

 private:
  /// Ends the level as lost, saying `why` on `reasonText` ("" leaves its text as it is).
  void lose(const char* why);
  std::array<Name, std::size(kOutcomeChecks)> tags_{};  // interned once, at the first frame
};

// ----- Screens

/// The lose screen's actions, through `sceneFader` (at once when it has none).
class GameOver : public Component {
 public:
  SG_FIELDS_BEGIN(GameOver);
  SG_FIELD(std::string, menuSceneName) = "MainMenu";
  SG_FIELD(Handle<FadeTransition>, sceneFader);
  SG_FIELDS_END();

  static void describe(ClassBuilder<GameOver>& c);
  /// Fades to the active scene again.
  void Retry();
  /// Fades to `menuSceneName`.
  void Menu();
  void needs(Needs& n) const { n.scenes = {menuSceneName}; }
};

/// The win screen's progress and action. Progress never goes down: "levelReached" is raised to
/// `levelToUnlock` and kept when it is already higher.
class CompleteLevel : public Component {
 public:
  SG_FIELDS_BEGIN(CompleteLevel);
  SG_FIELD(std::string, nextLevel) = "Level02";
  SG_FIELD(int32_t, levelToUnlock) = 2;
  SG_FIELDS_END();

  static void describe(ClassBuilder<CompleteLevel>& c);
  /// While live, a won level stores its progress as its win screen comes up, so a win left by any
  /// way out keeps it.
  void on_enabled();
  void on_disabled();
  /// Stores the progress, then loads `nextLevel`.
  void Continue();
  void needs(Needs& n) const { n.scenes = {nextLevel}; }

 private:
  void unlock();
  int won_listener_ = 0;
};

/// Reloads the active scene.
class Retry : public Component {
 public:
  static void describe(ClassBuilder<Retry>& c);
  void Restart();
};

/// Whether `PauseMenu` has paused the game, shared by the whole running game.
struct PauseMenuShared {
  bool GameIsPaused = false;
};

/// The pause screen's buttons: pausing sets the time scale to 0 and shows `pauseui`; resuming, and
/// leaving for the menu or the level again, set it back to 1.
class PauseMenu : public Component {
 public:
  SG_FIELDS_BEGIN(PauseMenu);
  SG_FIELD(Handle<SceneObject>, pauseui);
  SG_FIELD(std::string, menuSceneName);
  SG_FIELDS_END();

  static void describe(ClassBuilder<PauseMenu>& c);
  void pgame();
  void Pause();
  void Resume();
  void LoadMenue();
  void Restart();
  void Quit();
  void needs(Needs& n) const { n.scenes = {menuSceneName}; }
};

/// The pause screen that also stops chosen components: Escape (the back key) or P toggles it,
/// read through `TouchInput`, except while its fader fades (pausing then would stand the fade
/// still for good).
class PauseMenu_ : public Component {
 public:
  SG_FIELDS_BEGIN(PauseMenu_);
  SG_FIELD(Handle<SceneObject>, ui);                         ///< the pause screen
  SG_FIELD(std::vector<ComponentRef>, componentsToDisable);  ///< each flips its enabled state
  SG_FIELD(std::string, menuSceneName) = "MainMenu";
  SG_FIELD(Handle<FadeTransition>, sceneFader);
  SG_FIELDS_END();

  static void describe(ClassBuilder<PauseMenu_>& c);
  void on_frame();
  /// Flips every listed component and the screen; time stands still while the screen is shown.
  void Toggle();
  /// Leaves for the active scene again, or the menu, through the fade, running at normal speed: an
  /// open screen is closed first; with the screen closed they do not toggle.
  void Retry();
  void Menu();

 private:
  void leave(const std::string& scene);
};

}  // namespace sg
