/*
 * Small components that load scenes, quit the game or set something off when a level starts. The
 * button components hand their methods to `describe` under a name. The back-key components ask
 * `back_key_down` from `on_frame` instead, and `Activate` and `level2` do their work in
 * `on_first_frame`.
 */
#include "flow/menu_controls.hpp"

#include "platform/input/key_names.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {
/// Whether the back key (Escape on the desktop) went down this frame.
bool back_key_down(Game& game) {
  // Built on the first call and then reused, as this runs from `on_frame`.
  static const Name back(kBackKey);
  return game.input().key_down(back);
}
}  // namespace

void MainMenu::describe(ClassBuilder<MainMenu>& c) {
  c.action("Play", &MainMenu::Play).action("Quit", &MainMenu::Quit);
}
void MainMenu::Play() { game().load_scene(levelToLoad); }
void MainMenu::Quit() { game().quit(); }
SG_COMPONENT(MainMenu);

void ButtonOption::describe(ClassBuilder<ButtonOption>& c) {
  c.action("PlayGame", &ButtonOption::PlayGame)
      .action("TrackSelect", &ButtonOption::TrackSelect)
      .action("MainMenu", &ButtonOption::MainMenu)
      .action("Track01", &ButtonOption::Track01);
}
// The same index as Track01, so a change to the scene order has to reach both.
void ButtonOption::PlayGame() { game().load_scene(2); }
void ButtonOption::TrackSelect() { game().load_scene(1); }
void ButtonOption::MainMenu() { game().load_scene(0); }
void ButtonOption::Track01() { game().load_scene(2); }
SG_COMPONENT(ButtonOption);

void ReturnToMainMenu::on_frame() {
  // `kScene` is the string "1", a scene name, not the build index 1 that TrackSelect loads.
  if (back_key_down(game())) game().load_scene(kScene);
}
SG_COMPONENT(ReturnToMainMenu);

void QuitOnEscapeOrBack::on_frame() {
  if (back_key_down(game())) game().quit();
}
SG_COMPONENT(QuitOnEscapeOrBack);

void Exit::describe(ClassBuilder<Exit>& c) { c.action("QuitGame", &Exit::QuitGame); }
void Exit::QuitGame() {
  game().log().log("As you wish! :)");
  game().quit();
}
SG_COMPONENT(Exit);

void Activate::on_first_frame() {
  if (SceneObject* o = GO.get())
    o->send_message("Action");
  else
    game().log().log("Activate on \"" + object().path() + "\": GO is not set; no \"Action\" sent");
}
SG_COMPONENT(Activate);

void level2::on_first_frame() { play_on_slot(game(), AnimSlot::anim1, "l2"); }
SG_COMPONENT(level2);

}  // namespace sg
