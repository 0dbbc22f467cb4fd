// The timed switches: small components that activate, deactivate or toggle scene objects, or enable,
// disable or toggle components, at one moment of their life (created, first frame, whenever their
// object is enabled, when a control calls their action, or while pointer button 1 is held), at once
// or after waits in game time. Twenty-five classes, one implementation over the table below: a row
// says when the class acts, and up to two steps, each a wait and what it switches then.
//
// A wait counts game time, so it stretches in slow motion and stands still at time scale 0. The
// steps of a row that waits run as one routine of the component: deactivating its object stops it
// with what is left undone, and a first-frame routine is not started again when the object comes
// back (one that starts when enabled is, from the beginning).
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What a switch can switch: each is a configured field under its scene name (or its own object).
/// A field is configured on the rows whose steps name it; a name that is a list in one class and
/// one object in another has a target for each shape.
enum SwitchTarget : uint32_t {
  kObjectToEnable = 1 << 0,         ///< `ObjectToEnable`, a list of objects
  kCharactersArray = 1 << 1,        ///< `charactersArray`, a list of objects
  kComponentsToDisable = 1 << 2,    ///< `componentsToDisable`, a list of components
  kItemsToEnable = 1 << 3,          ///< `ItemToEnable`, a list of objects
  kItemToEnable = 1 << 4,           ///< `ItemToEnable`, one object
  kItemToEnable1 = 1 << 5,          ///< `ItemToEnable1`, one object (and so on to 5)
  kItemToEnable2 = 1 << 6,          ///< `ItemToEnable2`
  kItemToEnable3 = 1 << 7,          ///< `ItemToEnable3`
  kItemToEnable4 = 1 << 8,          ///< `ItemToEnable4`
  kItemToEnable5 = 1 << 9,          ///< `ItemToEnable5`
  kItemToDisable = 1 << 10,         ///< `ItemToDisable`, one object
  kItemToDisable2 = 1 << 11,        ///< `ItemToDisable2`, one object
  kSetactivethis = 1 << 12,         ///< `setactivethis`, one object
  kDeactivethis = 1 << 13,          ///< `deactivethis`, one object
  kEnableThis = 1 << 14,            ///< `enableThis`, one object
  kEnableThisComponents = 1 << 15,  ///< `enableThis`, a list of components
  kEnableThis2 = 1 << 16,           ///< `enableThis2`, one object
  kDisableThis = 1 << 17,           ///< `disableThis`, a list of components
  kThisObject = 1 << 18,            ///< its own object
};

/// When a switch acts.
enum class SwitchWhen : uint8_t {
  FirstFrame,  ///< once, on its first frame
  Enabled,     ///< each time it is enabled (its object activated), the first time included
  Action,      ///< when a control or an animation event calls its action (`action` of the row)
  HeldButton,  ///< every frame: pointer button 1 pressed switches, released switches again
};

/// A step's wait that reads the configured `lifeTime` (seconds, 5 by default).
inline constexpr float kLifeTime = -1;

/// One step: a wait in game seconds (0: none; kLifeTime: the configured one), then the switches.
/// Objects are activated (`on`), deactivated (`off`) or toggled (`flip`); components enabled,
/// disabled or toggled. Targets are switched in the order of SwitchTarget, each list first to last;
/// with `each`, the wait comes before every object of the step instead of once before them all.
struct SwitchStep {
  float wait = 0;
  bool each = false;
  uint32_t on = 0, off = 0, flip = 0;
  constexpr uint32_t targets() const { return on | off | flip; }
  constexpr bool waits() const { return wait != 0; }
};

/// What tells the switches apart: one row per class.
struct SwitchRow {
  const char* name;
  SwitchWhen when;
  SwitchStep first;
  SwitchStep then{};             ///< after `first`, in the same routine
  const char* action = nullptr;  ///< the action's name, for SwitchWhen::Action
};

// The family, one row per class.
// clang-format off
inline constexpr uint32_t kFiveItems = kItemToEnable1 | kItemToEnable2 | kItemToEnable3 | kItemToEnable4 | kItemToEnable5;
inline constexpr SwitchRow kTimedSwitches[] = {
  {.name = "Enable_Object_On_Start",           .when = SwitchWhen::FirstFrame, .first = {.on = kObjectToEnable}},
  {.name = "Enible_Object_On_enible",          .when = SwitchWhen::Enabled,    .first = {.on = kCharactersArray}},
  {.name = "Disable_Object_On_Start",          .when = SwitchWhen::FirstFrame, .first = {.off = kCharactersArray}},
  {.name = "Disable_Object_On_enible",         .when = SwitchWhen::Enabled,    .first = {.off = kCharactersArray}},
  {.name = "DisableEnableComponents_OnStart",  .when = SwitchWhen::FirstFrame, .first = {.flip = kComponentsToDisable}},
  {.name = "DisableEnableComponents_Onenible", .when = SwitchWhen::Enabled,    .first = {.flip = kComponentsToDisable}},
  {.name = "DisableComponents_Onenible",       .when = SwitchWhen::Enabled,    .first = {.flip = kComponentsToDisable}},
  {.name = "DisableComponents_",               .when = SwitchWhen::Enabled,    .first = {.off = kComponentsToDisable}},
  {.name = "EnableComponents_",                .when = SwitchWhen::Enabled,    .first = {.on = kComponentsToDisable}},
  {.name = "DisableEnableComponents_Fire",     .when = SwitchWhen::HeldButton, .first = {.flip = kComponentsToDisable}},
  {.name = "DisableEnableComponents_ByTime",   .when = SwitchWhen::FirstFrame, .first = {.wait = kLifeTime, .flip = kComponentsToDisable}},
  {.name = "Enable_ObjectByTime",              .when = SwitchWhen::FirstFrame, .first = {.wait = kLifeTime, .on = kItemToDisable}},
  {.name = "Disable_ObjectByTime",             .when = SwitchWhen::FirstFrame, .first = {.wait = kLifeTime, .off = kItemToDisable}},
  {.name = "Disable_ObjectByTime2",            .when = SwitchWhen::Action,     .first = {.wait = kLifeTime, .off = kItemToDisable},                                        .action = "disab"},
  {.name = "Disable_thisByTime",               .when = SwitchWhen::Enabled,    .first = {.wait = kLifeTime, .off = kThisObject}},
  {.name = "Enable_ObjectByTimeAray",          .when = SwitchWhen::FirstFrame, .first = {.wait = kLifeTime, .each = true, .on = kItemsToEnable}},
  {.name = "onEnable_time",                    .when = SwitchWhen::Enabled,    .first = {.wait = kLifeTime, .each = true, .on = kItemsToEnable}},
  {.name = "Enable_ObjectsByTime",             .when = SwitchWhen::FirstFrame, .first = {.wait = 1, .each = true, .on = kFiveItems}},
  {.name = "EnableDisable_ObjectByTime",       .when = SwitchWhen::FirstFrame, .first = {.wait = 5, .on = kItemToEnable, .off = kItemToDisable}, .then = {.wait = 15, .on = kItemToEnable2, .off = kItemToDisable2}},
  {.name = "DeActivate_",                      .when = SwitchWhen::Action,     .first = {.on = kSetactivethis, .off = kDeactivethis},                                      .action = "setactive"},
  {.name = "Enable_Object",                    .when = SwitchWhen::Action,     .first = {.flip = kEnableThis},                                                             .action = "setactive"},
  {.name = "Enable_Object_",                   .when = SwitchWhen::Action,     .first = {.on = kCharactersArray},                                                          .action = "enabObj"},
  {.name = "Disable_Object",                   .when = SwitchWhen::Action,     .first = {.off = kEnableThis | kEnableThis2},                                               .action = "disableo"},
  {.name = "DisComponents",                    .when = SwitchWhen::Action,     .first = {.off = kDisableThis},                                                             .action = "disC"},
  {.name = "EnabComponents",                   .when = SwitchWhen::Action,     .first = {.off = kEnableThisComponents},                                                    .action = "enabC"},
};
// clang-format on

/// Component targets (the rest are objects).
inline constexpr uint32_t kComponentTargets = kComponentsToDisable | kEnableThisComponents | kDisableThis;

/// True when every row makes sense: an action where it acts on one and only there, no target both
/// switched on and off in a step, a first step that switches something, and a wait before every
/// object only over objects.
consteval bool switch_rows_valid(const auto& table) {
  for (const SwitchRow& r : table) {
    if ((r.when == SwitchWhen::Action) != (r.action != nullptr)) return false;
    if (r.first.targets() == 0) return false;
    for (SwitchStep s : {r.first, r.then}) {
      if ((s.on & s.off) != 0 || (s.on & s.flip) != 0 || (s.off & s.flip) != 0) return false;
      if (s.each && ((s.targets() & kComponentTargets) != 0 || !s.waits())) return false;
    }
    if (r.when == SwitchWhen::HeldButton && (r.first.waits() || r.then.targets() != 0)) return false;
  }
  return true;
}
static_assert(switch_rows_valid(kTimedSwitches), "a timed switch's row acts, waits or switches wrongly");

template <ClassName N>
class TimedSwitch : public Component {
  static constexpr const SwitchRow& R = row_named(kTimedSwitches, N.view());
  static constexpr uint32_t kUses = R.first.targets() | R.then.targets();
  static constexpr bool uses(uint32_t t) { return (kUses & t) != 0; }
  static constexpr bool kWaits = R.first.waits() || R.then.waits();
  static constexpr bool kLifeTimeField = R.first.wait == kLifeTime || R.then.wait == kLifeTime;
  using Objects = std::vector<Handle<SceneObject>>;
  using Components = std::vector<ComponentRef>;
  using ItemToEnableType = std::conditional_t<uses(kItemsToEnable), Objects, Handle<SceneObject>>;
  using EnableThisType = std::conditional_t<uses(kEnableThisComponents), Components, Handle<SceneObject>>;

 public:
  SG_FIELDS_BEGIN(TimedSwitch);
  SG_FIELD_IF(kLifeTimeField, float, lifeTime) = 5;  ///< seconds of game time
  SG_FIELD_IF(uses(kObjectToEnable), Objects, ObjectToEnable);
  SG_FIELD_IF(uses(kCharactersArray), Objects, charactersArray);
  SG_FIELD_IF(uses(kComponentsToDisable), Components, componentsToDisable);
  SG_FIELD_IF(uses(kItemToEnable | kItemsToEnable), ItemToEnableType, ItemToEnable);
  SG_FIELD_IF(uses(kItemToEnable1), Handle<SceneObject>, ItemToEnable1);
  SG_FIELD_IF(uses(kItemToDisable), Handle<SceneObject>, ItemToDisable);
  SG_FIELD_IF(uses(kItemToEnable2), Handle<SceneObject>, ItemToEnable2);
  SG_FIELD_IF(uses(kItemToDisable2), Handle<SceneObject>, ItemToDisable2);
  SG_FIELD_IF(uses(kItemToEnable3), Handle<SceneObject>, ItemToEnable3);
  SG_FIELD_IF(uses(kItemToEnable4), Handle<SceneObject>, ItemToEnable4);
  SG_FIELD_IF(uses(kItemToEnable5), Handle<SceneObject>, ItemToEnable5);
  SG_FIELD_IF(uses(kSetactivethis), Handle<SceneObject>, setactivethis);
  SG_FIELD_IF(uses(kDeactivethis), Handle<SceneObject>, deactivethis);
  SG_FIELD_IF(uses(kEnableThis | kEnableThisComponents), EnableThisType, enableThis);
  SG_FIELD_IF(uses(kEnableThis2), Handle<SceneObject>, enableThis2);
  SG_FIELD_IF(uses(kDisableThis), Components, disableThis);
  SG_FIELDS_END();

  static void describe(ClassBuilder<TimedSwitch>& c);
  void on_first_frame() requires(R.when == SwitchWhen::FirstFrame) { act(); }
  void on_enabled() requires(R.when == SwitchWhen::Enabled) { act(); }
  void on_frame() requires(R.when == SwitchWhen::HeldButton) { held_button(); }
  /// The row's action (its name is the row's `action`): does what the row says.
  void act();

 private:
  void held_button();
  /// Switches every target of `s` at once.
  void apply(const SwitchStep& s);
  /// Switches the `n`th object of `s` (counted over its targets in order); false past the last.
  bool apply_nth(const SwitchStep& s, size_t n);
  /// The steps with their waits.
  Routine run();
  /// The step's wait in seconds (a `lifeTime` that is no number or negative waits none, said once).
  float wait_of(const SwitchStep& s);
  /// Walks the targets of `s` in order, each list first to last: f(target, object or component
  /// (null when the field or entry is empty), field name). Stops when f returns false.
  template <class F>
  void each_target(const SwitchStep& s, F&& f);
  /// Switches one object or component as `s` says for `target` (an empty one is said once).
  template <class T>
  void switch_one(const SwitchStep& s, uint32_t target, T* what, const char* field);
};

}  // namespace sg
