/*
 * Carries the player's picks from the menus into a level by two routes. Carousel entries and
 * weapon progress go through the store; the character and the gun go through the game's
 * `SelectionShared`. The level's components read those two once, on their first frame, so a pick
 * made later does not change what they set up. Readers check a number before it becomes an index.
 */
#include "economy/selection.hpp"

#include <string>

#include "core/saved_state.hpp"
#include "economy/economy_events.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

// ----- Carousels

template <ClassName N>
[[gnu::used]] void ChoiceCarousel<N>::describe(ClassBuilder<ChoiceCarousel>& c) {
  c.action("ToggleLeft", &ChoiceCarousel::ToggleLeft);
  c.action("ToggleRight", &ChoiceCarousel::ToggleRight);
  c.action("ConfirmButton", &ChoiceCarousel::ConfirmButton);
}

// The list is a differently named field in each class, so the class name selects it at compile
// time. A new row in `kChoiceCarousels` needs its own field and its own branch here, or no
// reference is returned.
template <ClassName N>
[[gnu::used]] std::vector<Handle<SceneObject>>& ChoiceCarousel<N>::entries() {
  if constexpr (kName == "CharactorSelection") return CharacterList;
  if constexpr (kName == "CharactorSelection1") return CharacterList1;
  if constexpr (kName == "CharactorSelectLoadScene") return CharacterListLoadScene;
}

template <ClassName N>
[[gnu::used]] void ChoiceCarousel<N>::on_first_frame() {
  auto& list = entries();
  // Rebuilt from the children, so an entry's number is its place among them: reordering the
  // children changes what a stored index means.
  list.clear();
  for (Transform* child : object().transform().children()) list.emplace_back(&child->object());
  index = read_key(game().store(), R.key);
  if (list.empty()) {
    warn_once("entries", "has no entries (the children of its object) to show");
    return;
  }
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    // The entries changed since the choice was stored: the first is shown, the store keeps its value
    // until the player confirms again.
    warn_once("index", "stored " + std::string(R.key.name()) + " " + std::to_string(index) +
                           " is not one of its " + std::to_string(list.size()) +
                           " entries; showing the first");
    index = 0;
  }
  // Whatever the scene left active is switched off first, so that one entry at most is visible
  // after `show`.
  for (auto& e : list)
    if (SceneObject* o = e.get()) o->set_active(false);
  show(true);
}

template <ClassName N>
[[gnu::used]] void ChoiceCarousel<N>::show(bool shown) {
  auto& list = entries();
  if (index >= 0 && static_cast<size_t>(index) < list.size())
    if (SceneObject* o = list[static_cast<size_t>(index)].get()) o->set_active(shown);
}

// Wraps at both ends, for steps of one: with 3 entries, left from 0 gives -1 and so 2, right from
// 2 gives 3 and so 0. The old entry must be hidden before `index` moves, since `show` acts on the
// current one.
template <ClassName N>
[[gnu::used]] void ChoiceCarousel<N>::step(int by) {
  const auto count = static_cast<int32_t>(entries().size());
  if (count == 0) return;
  show(false);
  index += by;
  if (index < 0) index = count - 1;
  if (index >= count) index = 0;
  show(true);
}

template <ClassName N>
[[gnu::used]] void ChoiceCarousel<N>::ConfirmButton() {
  // Written before the load is requested, so the next scene's components read the new entry.
  write_key(game().store(), R.key, index);
  if constexpr (R.next_scene != nullptr) game().load_scene(R.next_scene);
}

SG_FAMILY(ChoiceCarousel, kChoiceCarousels);

// ----- The character

void CharacterSelect::describe(ClassBuilder<CharacterSelect>& c) {
  c.action("CharacterSelectFunction", &CharacterSelect::CharacterSelectFunction);
}

// The number is not checked here; `CharacterSpawner` checks it against its own list. It takes the
// shared copy, not the stored one.
void CharacterSelect::CharacterSelectFunction(int sellectedNum) {
  game().shared<SelectionShared>().PlayerNum = sellectedNum;
  write_key(game().store(), keys::PlayerNum, sellectedNum);
}

SG_COMPONENT(CharacterSelect);

void CharacterSpawner::on_first_frame() {
  int32_t n = game().shared<SelectionShared>().PlayerNum;
  if (Characters.empty()) {
    warn_once("Characters", "Characters is empty; no character to spawn");
    return;
  }
  if (n < 0 || static_cast<size_t>(n) >= Characters.size()) {
    warn_once("PlayerNum", "character " + std::to_string(n) + " is not one of its " +
                               std::to_string(Characters.size()) + " Characters; spawning the first");
    n = 0;
  }
  const TemplateRef& t = Characters[static_cast<size_t>(n)];
  // An unset slot spawns nothing: the fallback to the first character covers only numbers outside
  // the list.
  if (!t) {
    warn_once("Characters", "Characters " + std::to_string(n) + " is not set; no character to spawn");
    return;
  }
  SceneObject* at = PlayerSpawnPoint.get();
  if (!at) warn_once("PlayerSpawnPoint", "PlayerSpawnPoint is not set; spawning at its own place");
  const Transform& pose = at ? at->transform() : transform();
  SceneObject& made = game().spawn(*t, pose.position(), pose.rotation());
  if (auto& told = economy_events(game()).chosen) told(*this, made);
}

SG_COMPONENT(CharacterSpawner);

// ----- The gun

void GlobalCar::describe(ClassBuilder<GlobalCar>& c) {
  c.action("Gun1", &GlobalCar::choose<1>);
  c.action("Gun2", &GlobalCar::choose<2>);
  c.action("Gun3", &GlobalCar::choose<3>);
  c.action("Gun4", &GlobalCar::choose<4>);
}

// The choice is recorded before the panel opens, and also when there is no panel to open.
void GlobalCar::pick(int32_t gun) {
  game().shared<SelectionShared>().CarType = gun;
  if (SceneObject* o = Levels.get())
    o->set_active(true);
  else
    warn_once("Levels", "Levels is not set; nothing leads on to level select");
}

SG_COMPONENT(GlobalCar);

void CarChoice::on_first_frame() {
  CarImport = game().shared<SelectionShared>().CarType;
  Handle<SceneObject>* guns[] = {&Gun1, &Gun2, &Gun3, &Gun4};
  // `CarImport` keeps the number as read; only `gun` is corrected. 3 switches on `guns[2]`, 0 or
  // below takes the first gun silently, and 7 takes it with a warning. The other guns are not
  // switched off, so they must start inactive in the scene.
  int32_t gun = CarImport <= 0 ? 1 : CarImport;  // no choice in this run: the first gun
  if (gun > 4) {
    warn_once("CarImport",
              "gun choice " + std::to_string(CarImport) + " names no gun; the first gun is used");
    gun = 1;
  }
  if (SceneObject* o = guns[gun - 1]->get()) {
    o->set_active(true);
    if (auto& told = economy_events(game()).chosen) told(*this, *o);
  } else
    warn_once("Gun" + std::to_string(gun), "Gun" + std::to_string(gun) + " is not set; no gun to switch on");
}

SG_COMPONENT(CarChoice);

// ----- Weapon slots

void WeaponSelector::on_first_frame() {
  int32_t reached = read_key(game().store(), keys::WeaponReached);
  if (reached < 1) {
    warn_once("WeaponReached", "stored WeaponReached " + std::to_string(reached) +
                                   " is below 1; the first weapon stays usable");
    reached = 1;
  }
  // With `reached` 2, positions 0 and 1 are left alone and position 2 onward is disabled. A button
  // is never enabled here, so one the scene made unusable stays so.
  for (size_t i = 0; i < WeaponButtons.size(); ++i)
    if (Button* b = WeaponButtons[i].get(); b && !progress_allows(reached, i)) b->interactable = false;
}

SG_COMPONENT(WeaponSelector);

// The record rule keeps the higher value: with `WeaponToUnlock` 2, a stored 1 becomes 2 and a
// stored 3 stays. A `WeaponSelector` past its first frame does not pick up the change.
void WeaponSelectorUnlock::on_first_frame() {
  write_record(game().store(), keys::WeaponReached, WeaponToUnlock);
}

SG_COMPONENT(WeaponSelectorUnlock);

}  // namespace sg
