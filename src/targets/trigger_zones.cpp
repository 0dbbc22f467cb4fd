/*
 * Switches scene objects and components when colliders enter or leave a zone, when a tag runs out
 * or when an action is called, and turns one object toward another. A missing reference is
 * reported through the component's complaints, and tell() passes what was done to the shared
 * ZoneEvents listeners. In ZoneSwitch the trigger callbacks and a routine per collider share
 * inside_: entering starts a routine, leaving stops it, and a collider destroyed in the zone lets
 * it run to its end.
 */
#include "targets/trigger_zones.hpp"

#include <algorithm>
#include <string>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {
void tell(const Component& c, const std::string& what) {
  if (auto& ev = c.game().shared<ZoneEvents>().acted) ev(c, what);
}
}  // namespace

void Smoothlookat::on_frame() {
  SceneObject* t = target.get();
  if (!t) {
    complaints_(*this, "target", "is not set; it does not turn");
    return;
  }
  Vec3 to = t->transform().position() - transform().position();
  // Written as a negated comparison so that a NaN distance is rejected too.
  if (!(to.sqr_length() > kEpsilon) || !std::isfinite(rotSpeed)) return;  // on the target: no direction
  // With rotSpeed 4, a frame of 0.1 s closes 0.4 of the remaining angle; one of 0.5 s gives 2,
  // clamped to 1 so the turn ends on the target instead of passing it.
  float share = std::clamp(rotSpeed * game().time().delta_time, 0.0f, 1.0f);
  transform().set_rotation(slerp(transform().rotation(), Quat::look_rotation(to), share));
}

void HalfPointTrigger::on_trigger_enter(Collider& other) {
  if (SceneObject* lap = LapCompleteTrig.get())
    lap->set_active(true);
  else
    complaints_(*this, "LapCompleteTrig", "is not set; no lap-complete trigger is armed");
  if (SceneObject* half = HalfLapTrig.get())
    half->set_active(false);
  else
    complaints_(*this, "HalfLapTrig", "is not set; the half-lap trigger stays");
  tell(*this, "lap-complete trigger armed: '" + other.object().path() + "' passed the half lap");
}

void Teleport_Action::describe(ClassBuilder<Teleport_Action>& c) {
  c.action("GetOut", &Teleport_Action::GetOut);
}

void Teleport_Action::GetOut() {
  SceneObject* exit = GetOutPosition.get();
  SceneObject* who = Player.get();
  if (!exit) complaints_(*this, "GetOutPosition", "is not set; nobody is moved");
  if (!who) complaints_(*this, "Player", "is not set; nobody is moved");
  // Tested after both complaints, so one call reports both missing references.
  if (!exit || !who) return;
  who->transform().set_pose(exit->transform().position(), exit->transform().rotation());
  tell(*this, "'" + who->path() + "' moved to '" + exit->path() + "'");
}

template <const ZoneRow& R>
void ZoneSwitch<R>::set(bool on, const Collider& why, const char* happened) {
  Component* c = nullptr;
  const char* field = nullptr;
  // The row decides which of the two fields the class has, so the choice must be made at compile
  // time.
  if constexpr (R.light)
    c = myLight.get(), field = "myLight";
  else
    c = SunLight.get(), field = "SunLight";
  if (!c) {
    complaints_(*this, field, "is not set; nothing is switched");
    return;
  }
  c->set_enabled(on);
  tell(*this, std::string(field) + (on ? " on: '" : " off: '") + why.object().path() + "' " + happened);
}

template <const ZoneRow& R>
void ZoneSwitch<R>::forget(const Collider* c) {
  for (auto it = inside_.begin(); it != inside_.end(); ++it)
    if (it->first.get() == c) {
      // Stopped before its id is dropped; otherwise the routine would later report a collider that
      // had already left.
      stop_routine(it->second);
      inside_.erase(it);
      return;
    }
}

template <const ZoneRow& R>
Routine ZoneSwitch<R>::watch(Handle<Collider> c) {
  // Physics sends no exit for a collider destroyed inside the zone: its going is the exit.
  Collider* last = c.get();
  // Copied while the collider still exists, because the message is sent after it is gone.
  std::string path = last->object().path();
  while (c) co_await next_frame();
  // The collider can no longer be found by pointer, so entries are removed by their dead handles.
  std::erase_if(inside_, [](const auto& e) { return !e.first; });
  Component* s = nullptr;
  if constexpr (R.light)
    s = myLight.get();
  else
    s = SunLight.get();
  if (s) s->set_enabled(true);
  tell(*this, std::string(R.light ? "myLight" : "SunLight") + " on: '" + path + "' was destroyed inside");
}

template <const ZoneRow& R>
void ZoneSwitch<R>::on_trigger_enter(Collider& other) {
  if (!other.object().compare_tag(tag_(R.tag))) return;
  set(false, other, "entered");
  // Entering again replaces the old routine, which keeps one entry per collider.
  forget(&other);
  RoutineId id = start_routine(watch(Handle<Collider>(&other)));
  if (id) inside_.emplace_back(Handle<Collider>(&other), id);
}

template <const ZoneRow& R>
void ZoneSwitch<R>::on_trigger_exit(Collider& other) {
  if (!other.object().compare_tag(tag_(R.tag))) return;
  forget(&other);
  set(true, other, "left");
}

void CountTag_::on_frame() {
  if (game().any_with_tag(rash_)) return;
  SceneObject* item = item_.get();
  if (!item) {
    complaints_(*this, "item_", "is not set; nothing is activated");
    return;
  }
  // Keeps the activation and its message from repeating every frame.
  if (item->active_self()) return;
  item->set_active(true);
  tell(*this, "'" + item->path() + "' activated: no object tagged \"Rash\" is left");
}

SG_COMPONENT(Smoothlookat);
SG_COMPONENT(HalfPointTrigger);
SG_COMPONENT(Teleport_Action);
SG_FAMILY_COMPONENT(OnTriger_Exit_Component, ZoneSwitch, OnTriger_Exit_Component_row);
SG_FAMILY_COMPONENT(Enter_Exit_Tag, ZoneSwitch, Enter_Exit_Tag_row);
SG_COMPONENT(CountTag_);

}  // namespace sg
