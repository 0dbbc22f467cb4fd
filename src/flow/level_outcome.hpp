// How a level ends: the outcome managers count tagged objects every frame ("Player", "Game_Over"
// must remain, "Game_Win" must all go) and show the lose or win screen; the screens' actions retry,
// go to the menu or continue to the next level; the pause menu stops and restarts game time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/base/listeners.hpp"
#include "platform/classes/needs.hpp"
#include "platform/kits/fade/fade_transition.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Who hears levels end (the headless report, tests): the manager's class and whether it was won.
struct LevelOutcomeEvents {
  Listeners<const Component&, bool> ended;
};

/// Fades to `scene` through `fader`, or loads it at once when there is no fader.
void fade_or_load(Game& game, const Handle<FadeTransition>& fader, const std::string& scene);

// ----- Outcome managers

/// One check of a manager: when no active object carries `tag`, the level ends this way.
struct OutcomeCheck {
  const char* tag = nullptr;  ///< null: no check
  bool wins = false;          ///< `WinLevel`; otherwise `EndGame`
  bool destroys = false;      ///< also destroys `objTo2Destroy` and `objTo3Destroy`
};

/// One row per manager class: its checks in order and the fields it has.
struct ManagerRow {
  std::array<OutcomeCheck, 3> checks;
  bool loses;    ///< has `gameOverUI`
  bool objects;  ///< has the three objects of `GameManager` (and its `WinLevel` destroys two)
};

/// The flag of one manager class, shared by the whole running game.
template <const ManagerRow& R>
struct ManagerFlag {
  bool GameIsOver = false;
};

template <const ManagerRow& R>
class OutcomeManager : public Component {
 public:
  SG_FIELDS_BEGIN(OutcomeManager);
  SG_FIELD_IF(R.loses, Handle<SceneObject>, gameOverUI);
  SG_FIELD(Handle<SceneObject>, completeLevelUI);
  SG_FIELD_IF(R.objects, Handle<SceneObject>, objToDestroy);
  SG_FIELD_IF(R.objects, Handle<SceneObject>, objTo2Destroy);
  SG_FIELD_IF(R.objects, Handle<SceneObject>, objTo3Destroy);
  SG_FIELDS_END();

  static void describe(ClassBuilder<OutcomeManager>& c);
  void on_first_frame();
  void on_frame();
  /// Ends the level as lost: shows `gameOverUI`.
  void EndGame();
  /// Ends the level as won: shows `completeLevelUI`.
  void WinLevel();

 private:
  std::array<Name, 3> tags_{};  // interned once, at the first frame
};

inline constexpr ManagerRow GameManager_row{
    {{{"Player", false, true}, {"Game_Over", false, true}, {}}}, true, true};
inline constexpr ManagerRow GameManager_2_row{
    {{{"Player", false, false}, {"Game_Over", false, false}, {"Game_Win", true, false}}}, true, false};
inline constexpr ManagerRow GameManager_FindTags_row = GameManager_2_row;
inline constexpr ManagerRow GameManager_Player_row{
    {{{"Player", false, false}, {"Game_Win", true, false}, {}}}, true, false};
inline constexpr ManagerRow GameManager_Sniper_row{{{{"Game_Win", true, false}, {}, {}}}, false, false};
using GameManager = OutcomeManager<GameManager_row>;
using GameManager_2 = OutcomeManager<GameManager_2_row>;
using GameManager_FindTags = OutcomeManager<GameManager_FindTags_row>;
using GameManager_Player = OutcomeManager<GameManager_Player_row>;
using GameManager_Sniper = OutcomeManager<GameManager_Sniper_row>;

// ----- Screens

/// The lose screen's actions.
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

/// The win screen's action.
class CompleteLevel : public Component {
 public:
  SG_FIELDS_BEGIN(CompleteLevel);
  SG_FIELD(std::string, nextLevel) = "Level02";
  SG_FIELD(int32_t, levelToUnlock) = 2;
  SG_FIELDS_END();

  static void describe(ClassBuilder<CompleteLevel>& c);
  /// Stores `levelToUnlock` under "levelReached", then loads `nextLevel`.
  void Continue();
  void needs(Needs& n) const { n.scenes = {nextLevel}; }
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

/// The pause screen that also stops chosen components: Escape (the back key) or P toggles it.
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
  /// Leaves for the active scene again, or the menu, through the fade, running at normal speed.
  void Retry();
  void Menu();

 private:
  void leave(const std::string& scene);
};

}  // namespace sg
