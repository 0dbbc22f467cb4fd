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
  bool unlocks = false;  ///< first stores `levelToUnlock` under "levelReached"
};

/// One row per class of the family.
struct LevelButtonsRow {
  bool selects;                      ///< `fader`, `levelButtons`, the lock at the first frame, `Select`
  bool changes_to_scene;             ///< `ChangeToScene` through the loading overlay
  bool unlock_fields;                ///< `nextLevel` and `levelToUnlock`
  std::span<const LevelLoad> loads;  ///< the actions that start a level through the loading service
};

template <const LevelButtonsRow& R>
class LevelButtons : public Component {
 public:
  SG_FIELDS_BEGIN(LevelButtons);
  SG_FIELD_IF(R.selects, Handle<FadeTransition>, fader);
  SG_FIELD_IF(R.selects, std::vector<Handle<Button>>, levelButtons);  ///< position 0 is level 1
  SG_FIELD_IF(R.unlock_fields, std::string, nextLevel) = "Level02";   ///< never read
  SG_FIELD_IF(R.unlock_fields, int32_t, levelToUnlock) = 2;
  SG_FIELDS_END();

  static void describe(ClassBuilder<LevelButtons>& c);
  /// Makes the buttons of levels above "levelReached" unusable.
  void on_first_frame() requires(R.selects);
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
};

// The tables of levels and loading scenes.
inline constexpr LevelLoad LoadLevel_DP_loads[] = {
    {"Loadlevel_1", "R2_Level_1", "R2_LoadScreenPressToContinue2"},
    {"Loadlevel_2", "Test_2_Ri", "R2_LoadScreenPressToContinue"},
    {"Loadlevel_3", "Test_3", "R2_LoadScreenPressToContinue"},
    {"Loadlevel_4", "Test_4", "R2_LoadScreenPressToContinue"},
};
inline constexpr LevelLoad LoadLevel_DP1_loads[] = {
    {"Loadlevel_1", "Level_1", "LOAD_SCREEN"},
    {"Loadlevel_2", "Level_2", "LOAD_SCREEN"},
    {"Loadlevel_3", "Level_3", "LOAD_SCREEN"},
    {"Loadlevel_4", "Level_4", "LOAD_SCREEN"},
};
inline constexpr LevelLoad LoadLevel_DP2_loads[] = {
    {"Loadlevel_1", "L_1", "Load1"}, {"Loadlevel_2", "L_2", "Load2", true, true},
    {"Loadlevel_3", "L_3", "Load3"}, {"Loadlevel_4", "L_4", "LoadingS4"},
    {"retry1", "L_1", "retry"},      {"retry2", "L_2", "retry"},
    {"retry3", "L_3", "retry"},
};
inline constexpr LevelLoad LevelSelectorLoadScreen2_loads[] = {
    {"Loadlevel_1", "Test_1", "LoadScreenPressToContinue"},
};
inline constexpr LevelLoad Example_loads[] = {
    {"Loadlevel", "BigScene", "LoadScreen", false},
    {"Loadlevel2", "BigScene", "LoadScreenPressToContinue"},
};

inline constexpr LevelButtonsRow LevelSelector_row{true, false, false, {}};
inline constexpr LevelButtonsRow LevelSelectorLoadScreen_row{true, true, false, {}};
inline constexpr LevelButtonsRow LevelSelectorLoadScreen2_row{true, false, false,
                                                              LevelSelectorLoadScreen2_loads};
inline constexpr LevelButtonsRow LoadLevel_DP_row{false, false, false, LoadLevel_DP_loads};
inline constexpr LevelButtonsRow LoadLevel_DP1_row{false, false, false, LoadLevel_DP1_loads};
inline constexpr LevelButtonsRow LoadLevel_DP2_row{false, false, true, LoadLevel_DP2_loads};
inline constexpr LevelButtonsRow Example_row{false, false, false, Example_loads};
using LevelSelector = LevelButtons<LevelSelector_row>;
using LevelSelectorLoadScreen = LevelButtons<LevelSelectorLoadScreen_row>;
using LevelSelectorLoadScreen2 = LevelButtons<LevelSelectorLoadScreen2_row>;
using LoadLevel_DP = LevelButtons<LoadLevel_DP_row>;
using LoadLevel_DP1 = LevelButtons<LoadLevel_DP1_row>;
using LoadLevel_DP2 = LevelButtons<LoadLevel_DP2_row>;
using Example = LevelButtons<Example_row>;

}  // namespace sg
