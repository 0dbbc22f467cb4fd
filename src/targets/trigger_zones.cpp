/*
 * Small scene behaviours that react to where things are: turning toward a target, arming a lap
 * trigger, moving a player to an exit, switching a component off while a tagged collider is in a
 * zone, and activating an item once no tagged object is left. Apart from the turning, they report
 * what they did through the shared ZoneEvents. The zone switch also runs one watching routine per
 * collider inside, so that a collider destroyed there counts as having left.
 */
#include "targets/trigger_zones.hpp"

#include <algorithm>
#include <string>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {
void tell(const Component& c, const std::string& what) {
  // The listener is optional; without one the report is dropped.
  if (auto& ev = c.game().shared<ZoneEvents>().acted) ev(c, what);
}
}  // namespace

void Smoothlookat::on_frame() {
  SceneObject* t = target.get();
  if (!t) {
    warn_once("target", "target is not set; it does not turn");
    return;
  }
  Vec3 to = t->transform().position() - transform().position();
  // The negated test also stops a NaN distance, which a plain <= would let through.
  if (!(to.sqr_length() > kEpsilon) || !std::isfinite(rotSpeed)) return;  // on the target: no direction
  // With rotSpeed 2 and a 0.02 s frame it turns 0.04 of the angle left; a negative speed clamps to
  // 0 and does not turn it.
  float share = std::clamp(rotSpeed * game().time().delta_time, 0.0f, 1.0f);
  transform().set_rotation(slerp(transform().rotation(), Quat::look_rotation(to), share));
}

void HalfPointTrigger::on_trigger_enter(Collider& other) {
  if (SceneObject* lap = LapCompleteTrig.get())
    lap->set_active(true);
  else
    warn_once("LapCompleteTrig", "LapCompleteTrig is not set; no lap-complete trigger is armed");
  if (SceneObject* half = HalfLapTrig.get())
    half->set_active(false);
  else
    warn_once("HalfLapTrig", "HalfLapTrig is not set; the half-lap trigger stays");
  tell(*this, "lap-complete trigger armed: '" + other.object().path() + "' passed the half lap");
}

void Teleport_Action::describe(ClassBuilder<Teleport_Action>& c) {
  c.action("GetOut", &Teleport_Action::GetOut);
}

void Teleport_Action::GetOut() {
  SceneObject* exit = GetOutPosition.get();
  SceneObject* who = Player.get();
  // Both references are checked before returning, so one call reports both if both are missing.
  if (!exit) warn_once("GetOutPosition", "GetOutPosition is not set; nobody is moved");
  if (!who) warn_once("Player", "Player is not set; nobody is moved");
  if (!exit || !who) return;
  who->transform().set_pose(exit->transform().position(), exit->transform().rotation());
  tell(*this, "'" + who->path() + "' moved to '" + exit->path() + "'");
}

template <ClassName N>
[[gnu::used]] Component* ZoneSwitch<N>::switched() const {
  // The branch not taken is discarded at compile time, so a class needs only the field its row
  // selects.
  if constexpr (R.light)
    return myLight.get();
  else
    return SunLight.get();
}

template <ClassName N>
[[gnu::used]] void ZoneSwitch<N>::set(bool on, const Collider& why, const char* happened) {
  Component* c = switched();
  if (!c) {
    warn_once(kSwitched, std::string(kSwitched) + " is not set; nothing is switched");
    return;
  }
  c->set_enabled(on);
  tell(*this, std::string(kSwitched) + (on ? " on: '" : " off: '") + why.object().path() + "' " + happened);
}

template <ClassName N>
[[gnu::used]] void ZoneSwitch<N>::forget(const Collider* c) {
  for (auto it = inside_.begin(); it != inside_.end(); ++it)
    if (it->first.get() == c) {
      // Stopped before its entry goes, since the entry holds the id. Left running, the watcher
      // would switch the component on when a collider that had already left was destroyed.
      stop_routine(it->second);
      inside_.erase(it);
      return;
    }
}

template <ClassName N>
[[gnu::used]] Routine ZoneSwitch<N>::watch(Handle<Collider> c) {
  // Physics sends no exit for a collider destroyed inside the zone: its going is the exit.
  Collider* last = c.get();
  // Copied now, because the object can no longer be asked once the collider is gone.
  std::string path = last->object().path();
  while (c) co_await next_frame();
  // Clears every dead entry, not just its own. Other watchers whose colliders went in the same
  // frame keep running and make their own reports.
  std::erase_if(inside_, [](const auto& e) { return !e.first; });
  if (Component* s = switched()) s->set_enabled(true);
  tell(*this, std::string(kSwitched) + " on: '" + path + "' was destroyed inside");
}

template <ClassName N>
[[gnu::used]] void ZoneSwitch<N>::on_trigger_enter(Collider& other) {
  if (!other.object().compare_tag(tag_(R.tag))) return;
  set(false, other, "entered");
  // A repeated enter without an exit replaces the old watcher, which keeps it to one per collider.
  forget(&other);
  RoutineId id = start_routine(watch(Handle<Collider>(&other)));
  if (id) inside_.emplace_back(Handle<Collider>(&other), id);
}

template <ClassName N>
[[gnu::used]] void ZoneSwitch<N>::on_trigger_exit(Collider& other) {
  if (!other.object().compare_tag(tag_(R.tag))) return;
  forget(&other);
  set(true, other, "left");
}

void CountTag_::on_frame() {
  // Asked every frame, so a scene that starts with no such object activates the item on the first
  // one.
  if (game().any_with_tag(rash_)) return;
  SceneObject* item = item_.get();
  if (!item) {
    warn_once("item_", "item_ is not set; nothing is activated");
    return;
  }
  // Keeps the activation and its report from repeating each frame; an item deactivated later is
  // activated again.
  if (item->active_self()) return;
  item->set_active(true);
  tell(*this, "'" + item->path() + "' activated: no object tagged \"Rash\" is left");
}

SG_COMPONENT(Smoothlookat);
SG_COMPONENT(HalfPointTrigger);
SG_COMPONENT(Teleport_Action);
SG_COMPONENT(CountTag_);
SG_FAMILY(ZoneSwitch, kZoneSwitches);

}  // namespace sg
