/*
 * Setters write purchase flags into the game's PersistentStore, and locks read them back to free
 * buttons or place covers. The two sides share no pointers and meet only through that store, so
 * neither depends on the other being in the scene.
 */
#include "economy/unlock_flags.hpp"

#include "core/saved_state.hpp"
#include "economy/economy_events.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {

std::optional<IntKey> flag_set_by(std::string_view class_name) {
  // An empty result means either an unknown name or a row without a key, such as aC1_play_gun1.
  for (const UnlockSetterRow& row : kUnlockSetters)
    if (class_name == row.name) return row.key;
  return std::nullopt;
}

template <ClassName N>
[[gnu::used]] void UnlockSetter<N>::act() {
  if constexpr (R.key.has_value()) {
    // A purchase that switched this setter on has stored the flag with its cash already.
    PersistentStore& store = game().store();
    // A first-frame setter leaves a flag that is already set alone, while an Enabled one writes
    // regardless; listeners are told either way.
    if (!flag_set(store, *R.key) || R.when == SetterWhen::Enabled) set_flag(store, *R.key);
    if (auto& told = economy_events(game()).flag_set) told(*this, R.key->name());
  }
  if constexpr (!R.anim_state.empty()) play_on_slot(game(), AnimSlot::anim1, R.anim_state);
}

template <ClassName N>
[[gnu::used]] void FlagLock<N>::follow_flag() {
  NexLevbutton = read_key(game().store(), R.key);
  if (Button* b = buybutton.get())
    b->interactable = NexLevbutton != 0;
  else
    warn_once("buybutton", "buybutton is not set; nothing to lock");
}

template <ClassName N>
[[gnu::used]] void FlagLock<N>::place_cover() {
  EnabObj = read_key(game().store(), R.key);
  if (SceneObject* o = enabObj.get())
    o->set_active(EnabObj == 0);
  else
    warn_once("enabObj", "enabObj is not set; nothing to cover");
}

SG_FAMILY(UnlockSetter, kUnlockSetters);
SG_FAMILY(FlagLock, kFlagLocks);

}  // namespace sg
