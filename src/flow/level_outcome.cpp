/*
 * Settles how a level ends and what the player can do afterwards. The manager looks for tagged
 * objects every frame, and both its losing and winning paths must pass end_level before they raise
 * the shared flag and touch any screen. The win screen's component listens for a won ending to
 * store progress, while the lose screen's actions leave through a fade when there is one. Of the
 * two pause menus, one keeps its state in a game-wide flag and the other reads it from whether its
 * screen is active.
 */
#include "flow/level_outcome.hpp"

#include <cctype>

#include "core/saved_state.hpp"
#include "platform/input/key_names.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

// A handle that yields no object is passed over, so callers need not test for a screen that is not
// set.
void set_active(const Handle<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->set_active(active);
}

void destroy(Game& game, const Handle<SceneObject>& object) {
  if (SceneObject* o = object.get()) game.destroy(*o);
}

}  // namespace

void fade_or_load(Game& game, const Handle<FadeTransition>& fader, const std::string& scene) {
  if (FadeTransition* f = fader.get())
    f->FadeTo(scene);
  else
    game.load_scene(scene);
}

// ----- Outcome managers

template <ClassName N>
[[gnu::used]] void OutcomeManager<N>::describe(ClassBuilder<OutcomeManager>& c) {
  c.action("EndGame", &OutcomeManager::EndGame).action("WinLevel", &OutcomeManager::WinLevel);
}

template <ClassName N>
[[gnu::used]] void OutcomeManager<N>::on_first_frame() {
  // The flag outlives the scene: left true by the last ending, it would make on_frame return at
  // once in the level loaded next.
  game().template shared<ManagerFlag<N>>().GameIsOver = false;
  start_level(game());
  // Tags of checks the row leaves off stay default, which is harmless because on_frame tests the
  // same column before using one. GameManager_Sniper fills only tags_[2].
  for (size_t i = 0; i < std::size(kOutcomeChecks); ++i)
    if (R.*kOutcomeChecks[i].on) tags_[i] = Name(kOutcomeChecks[i].tag);
}

template <ClassName N>
[[gnu::used]] void OutcomeManager<N>::on_frame() {
  // The flag belongs to this manager class alone, so the level's own state is asked as well.
  if (game().template shared<ManagerFlag<N>>().GameIsOver || level_over(game())) return;
  for (size_t i = 0; i < std::size(kOutcomeChecks); ++i) {
    const OutcomeCheck& check = kOutcomeChecks[i];
    // Table order settles ties: if the player and the last "Game_Win" object go in the same frame,
    // the player's check comes first and the level is lost.
    if (!(R.*check.on) || game().any_with_tag(tags_[i])) continue;
    if (check.wins) {
      WinLevel();
    } else {
      lose(check.why);
    }
    // The one row with these objects has no winning check, so this follows a loss found here.
    // EndGame run as an action destroys none of them.
    if constexpr (R.destroys_objects) destroy(game(), objTo2Destroy), destroy(game(), objTo3Destroy);
    return;  // the first ending is the level's only one
  }
}

template <ClassName N>
[[gnu::used]] void OutcomeManager<N>::lose(const char* why) {
  if (!end_level(*this, false, why)) return;
  game().template shared<ManagerFlag<N>>().GameIsOver = true;
  if constexpr (R.game_over_ui) {
    // EndGame passes "", which skips this block, so text[0] is only touched when there is a first
    // letter.
    if (Label* l = reasonText.get(); l && *why) {
      l->text = why;
      // "you were hit" is shown as "You were hit". The cast matters because toupper is undefined
      // for negative char values.
      l->text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(l->text[0])));
    }
    set_active(gameOverUI, true);
  }
}

template <ClassName N>
[[gnu::used]] void OutcomeManager<N>::WinLevel() {
  if (!end_level(*this, true, "")) return;
  game().template shared<ManagerFlag<N>>().GameIsOver = true;
  set_active(completeLevelUI, true);
  if constexpr (R.destroys_objects) destroy(game(), objToDestroy), destroy(game(), objTo3Destroy);
}

SG_FAMILY(OutcomeManager, kManagers);

// ----- Screens

void GameOver::describe(ClassBuilder<GameOver>& c) {
  c.action("Retry", &GameOver::Retry).action("Menu", &GameOver::Menu);
}
void GameOver::Retry() { fade_or_load(game(), sceneFader, game().scene_name()); }
void GameOver::Menu() { fade_or_load(game(), sceneFader, menuSceneName); }
SG_COMPONENT(GameOver);

void CompleteLevel::describe(ClassBuilder<CompleteLevel>& c) {
  c.action("Continue", &CompleteLevel::Continue);
}
void CompleteLevel::on_enabled() {
  // The callback holds this component's address, so on_disabled has to remove it by the kept id.
  won_listener_ =
      game().shared<LevelOutcomeEvents>().ended.add([this](const Component&, bool won, const std::string&) {
        if (won) unlock();
      });
}
void CompleteLevel::on_disabled() { game().shared<LevelOutcomeEvents>().ended.remove(won_listener_); }
void CompleteLevel::unlock() { write_record(game().store(), keys::levelReached, levelToUnlock); }
void CompleteLevel::Continue() {
  // Repeats what a won ending already stored; as the record only rises, a second write changes
  // nothing.
  unlock();
  game().load_scene(nextLevel);
}
SG_COMPONENT(CompleteLevel);

void Retry::describe(ClassBuilder<Retry>& c) { c.action("Restart", &Retry::Restart); }
void Retry::Restart() { game().load_scene(game().scene_name()); }
SG_COMPONENT(Retry);

void PauseMenu::describe(ClassBuilder<PauseMenu>& c) {
  c.action("pgame", &PauseMenu::pgame)
      .action("Pause", &PauseMenu::Pause)
      .action("Resume", &PauseMenu::Resume)
      .action("LoadMenue", &PauseMenu::LoadMenue)
      .action("Restart", &PauseMenu::Restart)
      .action("Quit", &PauseMenu::Quit);
}
void PauseMenu::pgame() {
  if (game().shared<PauseMenuShared>().GameIsPaused)
    Resume();
  else
    Pause();
}
void PauseMenu::Pause() {
  set_active(pauseui, true);
  game().time().time_scale = 0;
  game().shared<PauseMenuShared>().GameIsPaused = true;
}
void PauseMenu::Resume() {
  set_active(pauseui, false);
  game().time().time_scale = 1;
  game().shared<PauseMenuShared>().GameIsPaused = false;
}
void PauseMenu::LoadMenue() {
  game().time().time_scale = 1;
  // The flag is game-wide, so if it stayed true the next pgame would resume instead of pausing.
  game().shared<PauseMenuShared>().GameIsPaused = false;
  game().load_scene(menuSceneName);
}
void PauseMenu::Restart() {
  game().time().time_scale = 1;
  game().shared<PauseMenuShared>().GameIsPaused = false;
  game().load_scene(game().scene_name());
}
void PauseMenu::Quit() { game().quit(); }
SG_COMPONENT(PauseMenu);

void PauseMenu_::describe(ClassBuilder<PauseMenu_>& c) {
  c.action("Toggle", &PauseMenu_::Toggle)
      .action("Retry", &PauseMenu_::Retry)
      .action("Menu", &PauseMenu_::Menu);
}
void PauseMenu_::on_frame() {
  // Not while the screen fades out: pausing then would stand the fade still for good.
  if (FadeTransition* f = sceneFader.get(); f && f->fading()) return;
  TouchInput& in = touch_input_of(game());
  if (in.key_down(kBackKey) || in.key_down("P")) Toggle();
}
void PauseMenu_::Toggle() {
  // Each component is flipped, not set: one that was already off runs while the screen is open and
  // goes off again when it closes.
  for (ComponentRef& c : componentsToDisable)
    if (Component* comp = c.get()) comp->set_enabled(!comp->enabled());
  SceneObject* screen = ui.get();
  if (screen) screen->set_active(!screen->active_self());
  // Read after the flip above: a hidden screen has just become active, giving 0. Without a screen
  // the scale is 1, so time never stops with nothing to show for it.
  game().time().time_scale = screen && screen->active_self() ? 0.0f : 1.0f;
}
void PauseMenu_::leave(const std::string& scene) {
  // The buttons sit on the open screen: closing it first brings time back before the fade. Pressed
  // with the screen closed, toggling would pause the game and stand the fade still, so it does not.
  if (SceneObject* screen = ui.get(); screen && screen->active_self()) Toggle();
  fade_or_load(game(), sceneFader, scene);
}
void PauseMenu_::Retry() { leave(game().scene_name()); }
void PauseMenu_::Menu() { leave(menuSceneName); }
SG_COMPONENT(PauseMenu_);

}  // namespace sg
