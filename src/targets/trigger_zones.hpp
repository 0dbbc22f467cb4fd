// Trigger zones and small level switches: a half-lap checkpoint, a teleport to an exit point, zones
// that switch a light or a look-at off while a tagged collider is inside, and an object activated
// once no object tagged "Rash" is left.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/listeners.hpp"
#include "platform/base/name.hpp"
#include "platform/classes/family.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/presentation/render.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What the zones and switches do, for whoever listens (the headless report, tests).
struct ZoneEvents {
  /// A zone or switch acted: what it did, in words ("myLight off: 'Cart' entered").
  Listeners<const Component&, std::string_view> acted;
};

/// Turns its object toward `target` every frame, by the share `rotSpeed` × frame time of the turn.
class Smoothlookat : public Component {
 public:
  SG_FIELDS_BEGIN(Smoothlookat);
  SG_FIELD(Handle<SceneObject>, target);
  SG_FIELD(float, rotSpeed) = 1;  ///< share of the remaining turn per second
  SG_FIELDS_END();
  void on_frame();
};

/// On the half-lap trigger: any collider entering it arms the lap-complete trigger and switches
/// this one off.
class HalfPointTrigger : public Component {
 public:
  SG_FIELDS_BEGIN(HalfPointTrigger);
  SG_FIELD(Handle<SceneObject>, LapCompleteTrig);
  SG_FIELD(Handle<SceneObject>, HalfLapTrig);
  SG_FIELDS_END();
  void on_trigger_enter(Collider& other);
};

/// Puts `Player` where `GetOutPosition` stands, turned as it is.
class Teleport_Action : public Component {
 public:
  SG_FIELDS_BEGIN(Teleport_Action);
  SG_FIELD(Handle<SceneObject>, GetOutPosition);
  SG_FIELD(Handle<SceneObject>, Player);
  SG_FIELDS_END();
  static void describe(ClassBuilder<Teleport_Action>& c);
  void GetOut();
};

/// What tells the zone switches apart: one row per class.
struct ZoneRow {
  const char* name;
  const char* tag;  ///< the tag of the colliders it answers (compared exactly)
  bool light;       ///< switches a light (`myLight`); otherwise a look-at (`SunLight`)
};

// clang-format off
inline constexpr ZoneRow kZoneSwitches[] = {
  {.name = "OnTriger_Exit_Component", .tag = "Turn", .light = true},
  {.name = "Enter_Exit_Tag",          .tag = "turn", .light = false},
};
// clang-format on

/// A trigger zone that disables a component while a collider with the row's tag is inside: an
/// entering one disables it, a leaving one enables it again (the first to leave, even if another is
/// still inside). A tagged collider destroyed inside counts as leaving, since no exit will come.
template <ClassName N>
class ZoneSwitch : public Component {
  static constexpr const ZoneRow& R = row_named(kZoneSwitches, N.view());
  static constexpr const char* kSwitched = R.light ? "myLight" : "SunLight";  // the field's name

 public:
  SG_FIELDS_BEGIN(ZoneSwitch);
  SG_FIELD_IF(R.light, Handle<Light>, myLight);
  SG_FIELD_IF(!R.light, Handle<Smoothlookat>, SunLight);
  SG_FIELDS_END();
  void on_trigger_enter(Collider& other);
  void on_trigger_exit(Collider& other);
  void on_disabled() { inside_.clear(); }

 private:
  Component* switched() const;
  void set(bool on, const Collider& why, const char* happened);
  Routine watch(Handle<Collider> c);
  void forget(const Collider* c);
  NameOf tag_;
  std::vector<std::pair<Handle<Collider>, RoutineId>> inside_;  // tagged colliders that entered
};

/// Activates `item_` in every frame in which no object tagged "Rash" is left.
class CountTag_ : public Component {
 public:
  SG_FIELDS_BEGIN(CountTag_);
  SG_FIELD(Handle<SceneObject>, item_);
  SG_FIELDS_END();
  void on_first_frame() { rash_ = Name("Rash"); }
  void on_frame();

 private:
  Name rash_;
};

}  // namespace sg
