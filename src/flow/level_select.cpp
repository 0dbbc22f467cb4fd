/*
 * Locks level buttons by stored progress and starts scenes by a fade, the loading overlay or the
 * loading service. `describe` binds just the actions that the class's row R allows. A table action
 * goes through load_level to start, which may raise the stored progress before it asks the service
 * for the level.
 */
#include "flow/level_select.hpp"

#include <algorithm>

#include "core/saved_state.hpp"
#include "flow/level_outcome.hpp"
#include "flow/loading_scene.hpp"
#include "platform/kits/loading/loading_screen_service.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

// Each index becomes its own load_level<I>, since the bound function takes no argument to tell the
// rows apart.
template <ClassName N>
template <size_t... I>
[[gnu::used]] void LevelButtons<N>::add_loads(ClassBuilder<LevelButtons>& c, std::index_sequence<I...>) {
  (c.action(R.loads[I].action, &LevelButtons::template load_level<I>), ...);
}

template <ClassName N>
[[gnu::used]] void LevelButtons<N>::describe(ClassBuilder<LevelButtons>& c) {
  if constexpr (R.selects) c.scene_action("Select", &LevelButtons::Select);
  if constexpr (R.changes_to_scene) c.scene_action(kChangeToSceneAction, &LevelButtons::ChangeToScene);
  add_loads(c, std::make_index_sequence<R.loads.size()>());
}

template <ClassName N>
[[gnu::used]] void LevelButtons<N>::lock_levels() {
  int32_t reached = read_key(game().store(), keys::levelReached);
  if (reached < 1) {
    // Progress below the first level would lock every level for good: the first stays open, and
    // the stored value is left as it is.
    game().log().log(class_info().name + " on \"" + object().path() + "\": stored levelReached " +
                     std::to_string(reached) + " is below 1; the first level stays usable");
    reached = 1;
  }
  // Buttons are only switched off here: an allowed one keeps its state, and an unset handle still
  // counts as a position.
  for (size_t i = 0; i < levelButtons.size(); ++i)
    if (Button* b = levelButtons[i].get(); b && !progress_allows(reached, i)) b->interactable = false;
}

template <ClassName N>
[[gnu::used]] void LevelButtons<N>::Select(const std::string& scene) {
  fade_or_load(game(), fader, scene);
}

template <ClassName N>
[[gnu::used]] void LevelButtons<N>::ChangeToScene(const std::string& scene) {
  LoadingScreen::LoadScene(game(), scene);
}

template <ClassName N>
[[gnu::used]] void LevelButtons<N>::start(const LevelLoad& load) {
  if (load.unlocks) write_record(game().store(), keys::levelReached, levelToUnlock);  // never lowered
  loading_screen_service_of(game()).load(load.level, load.manual, load.loading_scene);
}

template <ClassName N>
[[gnu::used]] void LevelButtons<N>::needs(Needs& n) const {
  // Shared loading scenes are listed once: from an empty list, the four rows of LoadLevel_DP1 give
  // five names, not eight.
  for (const LevelLoad& l : R.loads)
    for (const char* s : {l.level, l.loading_scene})
      if (std::find(n.scenes.begin(), n.scenes.end(), s) == n.scenes.end()) n.scenes.emplace_back(s);
}

SG_FAMILY(LevelButtons, kLevelButtons);

}  // namespace sg
