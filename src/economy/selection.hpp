// What the player picks before a level: a character (or model) from a carousel, one of four guns,
// and a weapon slot among those reached. Carousels keep their choice in the store; the character
// and the gun live in memory for the running game (`SelectionShared`), and the level reads them on
// its first frame to spawn the character and switch on the gun.
//
// Choices that point nowhere are mended where they are read, with a line saying so: a stored
// carousel index or a character number beyond the entries shows (spawns) the first, a gun choice
// that names no gun switches on the first gun, so a level never starts without one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/classes/needs.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// The choices kept in memory for the whole running game (both 0 until the player chooses).
struct SelectionShared {
  int32_t PlayerNum = 0;  ///< `CharacterSelect`'s: the character the levels spawn
  int32_t CarType = 0;    ///< `GlobalCar`'s: the gun the levels switch on (1..4; 0 none chosen)
};

/// What tells the carousels apart: one row per class.
struct ChoiceCarouselRow {
  const char* name;
  IntKey key;              ///< where the confirmed entry is stored
  const char* next_scene;  ///< loaded directly after confirming, or null
};

// clang-format off
inline constexpr ChoiceCarouselRow kChoiceCarousels[] = {
  {.name = "CharactorSelection",       .key = keys::CharacterSelected,        .next_scene = "Levels"},
  {.name = "CharactorSelection1",      .key = keys::CharacterSelected1,       .next_scene = "1_m"},
  {.name = "CharactorSelectLoadScene", .key = keys::CharactorSelectLoadScene, .next_scene = nullptr},
};
// clang-format on

/// Shows one of the direct children of its object at a time, stepping with wrap-around; confirming
/// stores the entry (browsing stores nothing).
template <ClassName N>
class ChoiceCarousel : public Component {
  static constexpr const ChoiceCarouselRow& R = row_named(kChoiceCarousels, N.view());
  static constexpr std::string_view kName = N.view();

 public:
  SG_FIELDS_BEGIN(ChoiceCarousel);
  SG_STATE_IF(kName == "CharactorSelection", std::vector<Handle<SceneObject>>, CharacterList);
  SG_STATE_IF(kName == "CharactorSelection1", std::vector<Handle<SceneObject>>, CharacterList1);
  SG_STATE_IF(kName == "CharactorSelectLoadScene", std::vector<Handle<SceneObject>>, CharacterListLoadScene);
  SG_STATE(int32_t, index) = 0;  ///< the entry shown
  SG_FIELDS_END();

  static void describe(ClassBuilder<ChoiceCarousel>& c);
  void on_first_frame();
  void ToggleLeft() { step(-1); }
  void ToggleRight() { step(+1); }
  /// Stores the entry shown, then goes on to the row's scene.
  void ConfirmButton();
  void needs(Needs& n) const {
    if (R.next_scene) n.scenes = {R.next_scene};
  }

 private:
  std::vector<Handle<SceneObject>>& entries();
  void step(int by);
  void show(bool shown);
};

/// Sets the character the levels spawn (`PlayerNum`) and stores it under "PlayerNum".
class CharacterSelect : public Component {
 public:
  static void describe(ClassBuilder<CharacterSelect>& c);
  void CharacterSelectFunction(int sellectedNum);
};

/// Spawns, on its first frame, the chosen character's template at the spawn point.
class CharacterSpawner : public Component {
 public:
  SG_FIELDS_BEGIN(CharacterSpawner);
  SG_FIELD(std::vector<TemplateRef>, Characters);
  SG_FIELD(Handle<SceneObject>, PlayerSpawnPoint);
  SG_FIELDS_END();

  void on_first_frame();
};

/// The gun choice: each of `Gun1` .. `Gun4` sets `CarType` and opens the level-select panel.
class GlobalCar : public Component {
 public:
  SG_FIELDS_BEGIN(GlobalCar);
  SG_FIELD(Handle<SceneObject>, Levels);  ///< the panel that leads on to level select
  SG_FIELDS_END();

  static void describe(ClassBuilder<GlobalCar>& c);
  template <int32_t Gun>
  void choose() {
    pick(Gun);
  }

 private:
  void pick(int32_t gun);
};

/// Switches on, on its first frame, the level's gun the player chose (the first when none was).
class CarChoice : public Component {
 public:
  SG_FIELDS_BEGIN(CarChoice);
  SG_FIELD(Handle<SceneObject>, Gun1);
  SG_FIELD(Handle<SceneObject>, Gun2);
  SG_FIELD(Handle<SceneObject>, Gun3);
  SG_FIELD(Handle<SceneObject>, Gun4);
  SG_FIELD(int32_t, CarImport) = 0;  ///< the choice read
  SG_FIELDS_END();

  void on_first_frame();
};

/// Makes the weapon buttons beyond "WeaponReached" unusable on its first frame.
class WeaponSelector : public Component {
 public:
  SG_FIELDS_BEGIN(WeaponSelector);
  SG_FIELD(std::vector<Handle<Button>>, WeaponButtons);  ///< position 0 is weapon 1
  SG_FIELDS_END();

  void on_first_frame();
};

/// Raises "WeaponReached" to `WeaponToUnlock` on its first frame (progress never goes back).
class WeaponSelectorUnlock : public Component {
 public:
  SG_FIELDS_BEGIN(WeaponSelectorUnlock);
  SG_FIELD(int32_t, WeaponToUnlock) = 2;
  SG_FIELDS_END();

  void on_first_frame();
};

}  // namespace sg
