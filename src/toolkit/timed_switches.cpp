/*
 * Carries out the rows of the switch table. Steps without a wait are applied at once; a row with
 * one runs its steps in a routine. Both ways reach their targets through the same ordered walk,
 * which hands each object or component to a callback, and one method does the switching and tells
 * the listeners. The routine finds its next object by its position in that walk, so the order must
 * not vary between calls.
 */
#include "toolkit/timed_switches.hpp"

#include <cmath>
#include <string>
#include <type_traits>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void TimedSwitch<N>::describe(ClassBuilder<TimedSwitch>& c) {
  if constexpr (R.action != nullptr) c.action(R.action, &TimedSwitch::act);
}

template <ClassName N>
[[gnu::used]] void TimedSwitch<N>::act() {
  if constexpr (kWaits) {
    start_routine(run());
  } else {
    apply(R.first);
    apply(R.then);
  }
}

template <ClassName N>
[[gnu::used]] void TimedSwitch<N>::held_button() {
  // A press and a release in one frame read as the press (the touch layer, which follows what is
  // held, sees neither): the release waits for the next one.
  TouchInput& touch = touch_input_of(game());
  const Input& in = game().input();
  bool pressed = touch.button_down(1) || (in.pointer_button_down(1) && !touch.controls_hidden());
  // One call covers both cases: with a flipping row, applying a press and a release in the same
  // frame would switch twice and change nothing.
  if (pressed || touch.button_up(1)) apply(R.first);
}

template <ClassName N>
template <class F>
[[gnu::used]] void TimedSwitch<N>::each_target(const SwitchStep& s, F&& f) {
  // `uses` leaves out fields that the whole row lacks, while `t` narrows the walk to this step.
  // EnableDisable_ObjectByTime has ItemToDisable and ItemToDisable2, but its first step reaches
  // only the former.
  const uint32_t t = s.targets();
  bool go = true;
  auto one = [&](uint32_t target, auto* what, const char* field) {
    if (go && (t & target) != 0) go = f(target, what, field);
  };
  auto list = [&](uint32_t target, const auto& items, const char* field) {
    if ((t & target) == 0) return;
    for (const auto& h : items) {
      if (!go) return;
      go = f(target, h.get(), field);
    }
  };
  if constexpr (uses(kObjectToEnable)) list(kObjectToEnable, ObjectToEnable, "ObjectToEnable");
  if constexpr (uses(kCharactersArray)) list(kCharactersArray, charactersArray, "charactersArray");
  if constexpr (uses(kComponentsToDisable))
    list(kComponentsToDisable, componentsToDisable, "componentsToDisable");
  if constexpr (uses(kItemsToEnable)) list(kItemsToEnable, ItemToEnable, "ItemToEnable");
  if constexpr (uses(kItemToEnable)) one(kItemToEnable, ItemToEnable.get(), "ItemToEnable");
  if constexpr (uses(kItemToEnable1)) one(kItemToEnable1, ItemToEnable1.get(), "ItemToEnable1");
  if constexpr (uses(kItemToEnable2)) one(kItemToEnable2, ItemToEnable2.get(), "ItemToEnable2");
  if constexpr (uses(kItemToEnable3)) one(kItemToEnable3, ItemToEnable3.get(), "ItemToEnable3");
  if constexpr (uses(kItemToEnable4)) one(kItemToEnable4, ItemToEnable4.get(), "ItemToEnable4");
  if constexpr (uses(kItemToEnable5)) one(kItemToEnable5, ItemToEnable5.get(), "ItemToEnable5");
  if constexpr (uses(kItemToDisable)) one(kItemToDisable, ItemToDisable.get(), "ItemToDisable");
  if constexpr (uses(kItemToDisable2)) one(kItemToDisable2, ItemToDisable2.get(), "ItemToDisable2");
  if constexpr (uses(kSetactivethis)) one(kSetactivethis, setactivethis.get(), "setactivethis");
  if constexpr (uses(kDeactivethis)) one(kDeactivethis, deactivethis.get(), "deactivethis");
  if constexpr (uses(kEnableThis)) one(kEnableThis, enableThis.get(), "enableThis");
  if constexpr (uses(kEnableThisComponents)) list(kEnableThisComponents, enableThis, "enableThis");
  if constexpr (uses(kEnableThis2)) one(kEnableThis2, enableThis2.get(), "enableThis2");
  if constexpr (uses(kDisableThis)) list(kDisableThis, disableThis, "disableThis");
  if constexpr (uses(kThisObject)) one(kThisObject, &object(), "its own object");
}

template <ClassName N>
template <class T>
[[gnu::used]] void TimedSwitch<N>::switch_one(const SwitchStep& s, uint32_t target, T* what,
                                              const char* field) {
  if (!what) {
    warn_once(field, std::string(field) + " has an empty entry (or is not set); it is skipped");
    return;
  }
  constexpr bool kObject = std::is_same_v<T, SceneObject>;
  bool now;
  if constexpr (kObject)
    now = what->active_self();
  else
    now = what->enabled();
  // A target under `off` matches neither half and gives false; a flipped one gives true only if it
  // is off now.
  bool on = (s.on & target) != 0 || ((s.flip & target) != 0 && !now);
  if constexpr (kObject)
    what->set_active(on);
  else
    what->set_enabled(on);
  tell_toolkit(*this, [&] {
    std::string verb = kObject ? (on ? "activated '" : "deactivated '") : (on ? "enabled " : "disabled ");
    if constexpr (kObject)
      return verb + what->path() + "'";
    else
      return verb + what->class_info().name + " on '" + what->object().path() + "'";
  });
}

template <ClassName N>
[[gnu::used]] void TimedSwitch<N>::apply(const SwitchStep& s) {
  each_target(s, [&](uint32_t target, auto* what, const char* field) {
    switch_one(s, target, what, field);
    return true;
  });
}

template <ClassName N>
[[gnu::used]] bool TimedSwitch<N>::apply_nth(const SwitchStep& s, size_t n) {
  bool found = false;
  each_target(s, [&](uint32_t target, auto* what, const char* field) {
    // With n = 2 two entries only count down, then the third is switched and ends the walk. An
    // empty entry takes a place too, so its wait passes with nothing switched.
    if (n-- != 0) return true;
    switch_one(s, target, what, field);
    found = true;
    return false;
  });
  return found;
}

template <ClassName N>
[[gnu::used]] float TimedSwitch<N>::wait_of(const SwitchStep& s) {
  // kLifeTime is a marker, not a length, so the field replaces it here. The field is read at each
  // call: a change counts from the next wait.
  if (s.wait != kLifeTime) return s.wait;
  if (std::isfinite(lifeTime) && lifeTime >= 0) return lifeTime;
  warn_once("lifeTime", "lifeTime is " + std::to_string(lifeTime) + ", not a length of time; it waits none");
  return 0;
}

template <ClassName N>
[[gnu::used]] Routine TimedSwitch<N>::run() {
  for (const SwitchStep* s : {&R.first, &R.then}) {
    if (s->targets() == 0) continue;
    if (!s->each) {
      // Waits add up: EnableDisable_ObjectByTime switches at 5 s and, 15 s later, at 20 s.
      if (s->waits()) co_await seconds(wait_of(*s));
      apply(*s);
      continue;
    }
    // The wait comes before every object; the list is read again after each wait.
    for (size_t n = 0;; ++n) {
      size_t seen = 0;
      // `seen` passes n only if there is an entry at place n. With three objects and n = 3 it ends
      // at 3, and the loop stops without a last idle wait.
      each_target(*s, [&](uint32_t, auto*, const char*) { return ++seen <= n; });
      if (seen <= n) break;  // no object left
      co_await seconds(wait_of(*s));
      // The list may have become shorter during the wait; if this place is gone, the step ends.
      if (!apply_nth(*s, n)) break;
    }
  }
}

SG_FAMILY(TimedSwitch, kTimedSwitches);

}  // namespace sg
