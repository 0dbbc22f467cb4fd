// Level select and the buttons that start levels: the selectors lock the buttons of levels beyond
// the player's progress ("levelReached") and fade to a chosen level; the level loaders start a
// level behind a loading scene through the loading service, each action a row of a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/classes/needs.hpp"
#include "platform/kits/fade/fade_transition.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// One level-start action: the level, the loading scene shown while it loads, and how.
struct LevelLoad {
  const char* action;
  const char* level;
  const char* loading_scene;
  bool manual = true;    ///< the loaded level waits until the loading scene activates it
  bool unlocks = false;  ///< first raises "levelReached" to `levelToUnlock` (never lowers it)
};

// The level-start actions of the classes that have them, one table each.
// clang-format off
inline constexpr LevelLoad kLoadLevel_DP_Loads[] = {
  {.action = "Loadlevel_1", .level = "R2_Level_1", .loading_scene = "R2_LoadScreenPressToContinue2"},
  {.action = "Loadlevel_2", .level = "Test_2_Ri",  .loading_scene = "R2_LoadScreenPressToContinue"},
  {.action = "Loadlevel_3", .level = "Test_3",     .loading_scene = "R2_LoadScreenPressToContinue"},
  {.action = "Loadlevel_4", .level = "Test_4",     .loading_scene = "R2_LoadScreenPressToContinue"},
};
inline constexpr LevelLoad kLoadLevel_DP1_Loads[] = {
  {.action = "Loadlevel_1", .level = "Level_1", .loading_scene = "LOAD_SCREEN"},
  {.action = "Loadlevel_2", .level = "Level_2", .loading_scene = "LOAD_SCREEN"},
  {.action = "Loadlevel_3", .level = "Level_3", .loading_scene = "LOAD_SCREEN"},
  {.action = "Loadlevel_4", .level = "Level_4", .loading_scene = "LOAD_SCREEN"},
};
inline constexpr LevelLoad kLoadLevel_DP2_Loads[] = {
  {.action = "Loadlevel_1", .level = "L_1", .loading_scene = "Load1"},
  {.action = "Loadlevel_2", .level = "L_2", .loading_scene = "Load2",     .manual = true, .unlocks = true},
  {.action = "Loadlevel_3", .level = "L_3", .loading_scene = "Load3"},
  {.action = "Loadlevel_4", .level = "L_4", .loading_scene = "LoadingS4"},
  {.action = "retry1",      .level = "L_1", .loading_scene = "retry"},
  {.action = "retry2",      .level = "L_2", .loading_scene = "retry"},
  {.action = "retry3",      .level = "L_3", .loading_scene = "retry"},
};
inline constexpr LevelLoad kLevelSelectorLoadScreen2_Loads[] = {
  {.action = "Loadlevel_1", .level = "Test_1", .loading_scene = "LoadScreenPressToContinue"},
};
inline constexpr LevelLoad kExample_Loads[] = {
  {.action = "Loadlevel",  .level = "BigScene", .loading_scene = "LoadScreen",                .manual = false},
  {.action = "Loadlevel2", .level = "BigScene", .loading_scene = "LoadScreenPressToContinue"},
};
// clang-format on

/// What tells the level selectors and loaders apart: one row per class.
struct LevelButtonsRow {
  const char* name;
  bool selects;                      ///< `fader`, `levelButtons`, the lock at the first frame, `Select`
  bool changes_to_scene;             ///< `ChangeToScene` through the loading overlay
  bool unlock_fields;                ///< `nextLevel` and `levelToUnlock`
  std::span<const LevelLoad> loads;  ///< the actions that start a level through the loading service
};

// clang-format off
inline constexpr LevelButtonsRow kLevelButtons[] = {
  {.name = "LevelSelector",            .selects = true,  .changes_to_scene = false, .unlock_fields = false, .loads = {}},
  {.name = "LevelSelectorLoadScreen",  .selects = true,  .changes_to_scene = true,  .unlock_fields = false, .loads = {}},
  {.name = "LevelSelectorLoadScreen2", .selects = true,  .changes_to_scene = false, .unlock_fields = false, .loads = kLevelSelectorLoadScreen2_Loads},
  {.name = "LoadLevel_DP",             .selects = false, .changes_to_scene = false, .unlock_fields = false, .loads = kLoadLevel_DP_Loads},
  {.name = "LoadLevel_DP1",            .selects = false, .changes_to_scene = false, .unlock_fields = false, .loads = kLoadLevel_DP1_Loads},
  {.name = "LoadLevel_DP2",            .selects = false, .changes_to_scene = false, .unlock_fields = true,  .loads = kLoadLevel_DP2_Loads},
  {.name = "Example",                  .selects = false, .changes_to_scene = false, .unlock_fields = false, .loads = kExample_Loads},
};
// clang-format on

template <ClassName N>
class LevelButtons : public Component {
  static constexpr const LevelButtonsRow& R = row_named(kLevelButtons, N.view());

 public:
  SG_FIELDS_BEGIN(LevelButtons);
  SG_FIELD_IF(R.selects, Handle<FadeTransition>, fader);
  SG_FIELD_IF(R.selects, std::vector<Handle<Button>>, levelButtons);  ///< position 0 is level 1
  SG_FIELD_IF(R.unlock_fields, std::string, nextLevel) = "Level02";   ///< never read
  SG_FIELD_IF(R.unlock_fields, int32_t, levelToUnlock) = 2;
  SG_FIELDS_END();

  static void describe(ClassBuilder<LevelButtons>& c);
  /// Makes the buttons of levels above "levelReached" unusable. A stored value below 1 keeps the
  /// first level usable (one log line; the store is left alone).
  void on_first_frame() requires(R.selects) { lock_levels(); }
  /// Fades to the level `scene` (a button's argument).
  void Select(const std::string& scene);
  /// Loads `scene` behind the loading overlay (a button's argument).
  void ChangeToScene(const std::string& scene);
  /// The scenes this component can load, for `check`.
  void needs(Needs& n) const;

 private:
  template <size_t I>
  void load_level() {
    start(R.loads[I]);
  }
  template <size_t... I>
  static void add_loads(ClassBuilder<LevelButtons>& c, std::index_sequence<I...>);
  void start(const LevelLoad& load);
  void lock_levels();
};

}  // namespace sg
