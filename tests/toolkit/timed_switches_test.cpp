/*
 * Checks switches that turn objects and components on or off after a wait, on an action or while a
 * button is held. The rows of one table describe them, and a templated fixture reads a row,
 * creates the targets it names in the opposite state and fills the switch's fields. The tests then
 * activate the holder, let game time pass and compare the states. One test covers the table's
 * members in general; the others pin down restarting, stopping, time scale, bad values,
 * registration and the event sent to listeners.
 */
#include "toolkit/timed_switches.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/presentation/render.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {
namespace {

using testkit::for_each_member;
using testkit::kExactFrame;

int lines_with(Game& g, const std::string& text) {
  int n = 0;
  for (auto& l : g.log().lines()) n += l.find(text) != std::string::npos;
  return n;
}

// Can run up to a frame longer than asked, because it adds frame lengths as floats. The tests
// therefore look a little before or after a switch is due, never exactly at it.
void run_for(Game& g, float seconds) {
  for (float t = 0; t < seconds; t += kExactFrame) g.step(kExactFrame);
}

/// A switch of class `S` on an inactive holder, with every target it names made: objects and
/// components that its steps switch on start off, those switched off start on.
template <class S>
struct Rig {
  Game g;
  SceneObject& holder = g.create_object("Holder");
  S* sw = nullptr;
  std::vector<SceneObject*> objects;  // in the order the row switches them
  std::vector<Component*> components;

  explicit Rig(const SwitchRow& row, float life_time = 1) {
    // Inactive before the switch is added, so it cannot be enabled, or start its timer, until its
    // fields are filled and start() is called.
    holder.set_active(false);
    sw = &holder.add<S>();
    sw->lifeTime = life_time;
    // The targets that either step switches on. A target whose bit is in here starts off and any
    // other starts on, so a working switch always shows as a change.
    uint32_t on = row.first.on | row.then.on;
    auto object = [&](uint32_t target) {
      SceneObject& o = g.create_object("T" + std::to_string(objects.size()));
      o.set_active((on & target) == 0);
      objects.push_back(&o);
      return Handle<SceneObject>(&o);
    };
    auto component = [&](uint32_t target) {
      Light& l = g.create_object("C" + std::to_string(components.size())).template add<Light>();
      l.set_enabled((on & target) == 0);
      components.push_back(&l);
      return ComponentRef(Handle<Component>(&l));
    };
    // Chooses by the type of the field at compile time: a single handle gets one new object, a
    // list gets two new entries, made as components or objects according to its element type.
    auto fill = [&](auto& field, uint32_t target) {
      using F = std::decay_t<decltype(field)>;
      if constexpr (std::is_same_v<F, Handle<SceneObject>>) {
        field = object(target);
      } else {
        for (int i = 0; i < 2; ++i) {
          if constexpr (std::is_same_v<typename F::value_type, ComponentRef>)
            field.push_back(component(target));
          else
            field.push_back(object(target));
        }
      }
    };
    uint32_t t = row.first.targets() | row.then.targets();
    // Skips fields that the row does not name, so these stay empty and no target is made for them.
    auto with = [&](uint32_t target, auto& field) {
      if ((t & target) != 0) fill(field, target);
    };
    // The order of these lines is the order of creation, and so the order of the values from
    // state(). Moving a line changes what the expected lists in the tests mean.
    with(kObjectToEnable, sw->ObjectToEnable);
    with(kCharactersArray, sw->charactersArray);
    with(kComponentsToDisable, sw->componentsToDisable);
    // Two kinds of target share this field, a list and a single item; the field's type in `S`
    // decides which is made. enableThis below works the same way.
    with(kItemsToEnable | kItemToEnable, sw->ItemToEnable);
    with(kItemToEnable1, sw->ItemToEnable1);
    with(kItemToEnable2, sw->ItemToEnable2);
    with(kItemToEnable3, sw->ItemToEnable3);
    with(kItemToEnable4, sw->ItemToEnable4);
    with(kItemToEnable5, sw->ItemToEnable5);
    with(kItemToDisable, sw->ItemToDisable);
    with(kItemToDisable2, sw->ItemToDisable2);
    with(kSetactivethis, sw->setactivethis);
    with(kDeactivethis, sw->deactivethis);
    with(kEnableThis | kEnableThisComponents, sw->enableThis);
    with(kEnableThis2, sw->enableThis2);
    with(kDisableThis, sw->disableThis);
  }
  /// Activates the holder: the switch is enabled (and has its first frame at the next step).
  Rig& start() {
    holder.set_active(true);
    return *this;
  }
  /// What is on now: objects active, components enabled.
  std::vector<bool> state() const {
    // Objects come first and components after them, whatever order they were made in, so two
    // snapshots of one rig can be compared entry by entry.
    std::vector<bool> s;
    for (SceneObject* o : objects) s.push_back(o->active_self());
    for (Component* c : components) s.push_back(c->enabled());
    return s;
  }
  /// Sets off the row's moment (first frames and enabling have come by now).
  void trigger(const SwitchRow& row) {
    if (row.when == SwitchWhen::Action) sw->act();
    if (row.when == SwitchWhen::HeldButton) {
      g.input_source = [](Game& gg) {
        if (gg.time().frame_count == 1) gg.input().press_button(1);
      };
    }
  }
};

/// How many objects or components a step names in a Rig (two per list).
int entries(const SwitchStep& s) {
  // The target bits that stand for lists. This has to agree with the fields that fill() gives two
  // entries, or the waits computed from it are wrong.
  constexpr uint32_t kLists = kObjectToEnable | kCharactersArray | kComponentsToDisable | kItemsToEnable |
                              kEnableThisComponents | kDisableThis;
  // A step that names one list and two single items counts 2 * 1 + 2 = 4.
  return std::popcount(s.targets() & ~kLists) + 2 * std::popcount(s.targets() & kLists);
}

// Every member over time: nothing switched until its moment and its waits have passed, then every
// target it names switched as its row says (rows that switch their own object are in cases below).
TEST(TimedSwitches, EveryMemberSwitchesItsTargetsAfterItsWaits) {
  for_each_member<TimedSwitch, kTimedSwitches>([&]<class S>(const SwitchRow& row) {
    SCOPED_TRACE(row.name);
    // Leaves this member only; the rig makes no target for a switch's own object.
    if ((row.first.targets() & kThisObject) != 0) return;
    Rig<S> r(row, /*life_time=*/0.5f);
    const std::vector<bool> before = r.state();
    r.start();
    r.g.step(kExactFrame);  // the first frame
    if (row.when == SwitchWhen::Action) r.sw->act();
    if (row.when == SwitchWhen::HeldButton) r.g.input().press_button(1);
    float waits = 0;
    for (SwitchStep s : {row.first, row.then}) {
      // kLifeTime is a marker and not a length, so it is replaced by the 0.5 s given to the rig.
      float w = s.wait == kLifeTime ? 0.5f : s.wait;
      // A step marked `each` waits before every entry: a wait of 1 s over a list of two takes 2 s
      // in all.
      waits += s.each ? w * static_cast<float>(entries(s)) : w;
    }
    if (waits > 0) {
      run_for(r.g, waits - 0.25f);
      // Looks a quarter of a second before the end. With a second step, or with `each`, some
      // targets may rightly have changed by then, so the check is left out.
      if (row.then.targets() == 0 && !row.first.each) {
        EXPECT_EQ(r.state(), before) << "switched early";
      }
    } else if (row.when == SwitchWhen::HeldButton) {
      // Without a wait, a held button still needs a frame in which the press is seen.
      r.g.step(kExactFrame);
    }
    // Carries on from 0.25 s before the due time to 0.25 s after it.
    run_for(r.g, 0.5f);
    std::vector<bool> after = r.state();
    for (size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i], before[i]) << "target " << i;
  });
}

using Enable_ObjectsByTime = TimedSwitch<"Enable_ObjectsByTime">;
using Disable_thisByTime = TimedSwitch<"Disable_thisByTime">;
using onEnable_time = TimedSwitch<"onEnable_time">;
using Enable_ObjectByTime = TimedSwitch<"Enable_ObjectByTime">;
using EnableDisable_ObjectByTime = TimedSwitch<"EnableDisable_ObjectByTime">;
using Fire = TimedSwitch<"DisableEnableComponents_Fire">;
using Enable_Object_On_Start = TimedSwitch<"Enable_Object_On_Start">;

const SwitchRow& row(std::string_view name) { return row_named(kTimedSwitches, name); }

TEST(TimedSwitches, ARoutineStopsWithItsObjectAndAFirstFrameOneNeverRestarts) {
  Rig<Enable_ObjectsByTime> r(row("Enable_ObjectsByTime"));
  r.start();
  // Two of the five objects are on by now, so the routine is cut off halfway.
  run_for(r.g, 2.5f);
  r.holder.set_active(false);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, true, false, false, false}));
  run_for(r.g, 3);
  r.holder.set_active(true);
  // Long enough for a resumed or restarted routine to switch something more. Nothing may change,
  // because the routine starts in the first frame and that does not come again.
  run_for(r.g, 6);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, true, false, false, false}));
}

TEST(TimedSwitches, AnEnabledTimerStartsAgainWithEachShowing) {
  Game g;
  SceneObject& o = g.create_object("Popup");
  o.set_active(false);
  o.add<Disable_thisByTime>().lifeTime = 5;
  o.set_active(true);
  run_for(g, 2);
  o.set_active(false);
  o.set_active(true);  // shown again at 2 s: hides at 7 s, not at 5 s
  // Now at 6.5 s: past the old end at 5 s and before the new one at 7 s. The next second crosses
  // it.
  run_for(g, 4.5f);
  EXPECT_TRUE(o.active_self());
  run_for(g, 1);
  EXPECT_FALSE(o.active_self());

  Rig<onEnable_time> r(row("onEnable_time"));
  r.start();
  run_for(r.g, 2.2f);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, true}));
  // The targets stay on when the holder goes, so they are turned off by hand to make the second
  // run visible. After 1.2 s only the first is on again.
  for (SceneObject* t : r.objects) t->set_active(false);
  r.holder.set_active(false);
  r.holder.set_active(true);  // the whole sequence again
  run_for(r.g, 1.2f);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, false}));
}

TEST(TimedSwitches, TimersStandStillAtTimeScaleZero) {
  Rig<Enable_ObjectByTime> r(row("Enable_ObjectByTime"));
  r.start();
  // Set before the switch has its first frame, so none of the 3 s of steps count. The 1.1 s
  // afterwards must cover the whole life time of 1 s.
  r.g.time().time_scale = 0;
  run_for(r.g, 3);
  EXPECT_FALSE(r.objects[0]->active_self());
  r.g.time().time_scale = 1;
  run_for(r.g, 1.1f);
  EXPECT_TRUE(r.objects[0]->active_self());
}

TEST(TimedSwitches, TwoStepsWaitOneAfterTheOther) {
  Rig<EnableDisable_ObjectByTime> r(row("EnableDisable_ObjectByTime"));
  r.start();
  // ItemToEnable, ItemToEnable2, ItemToDisable, ItemToDisable2
  run_for(r.g, 5.1f);
  // The first pair has switched at 5 s. The second wait of 15 s begins only then and ends at 20 s,
  // so nothing has changed at 19.9 s and the second pair has switched at 20.1 s.
  EXPECT_EQ(r.state(), (std::vector<bool>{true, false, false, true}));
  run_for(r.g, 14.8f);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, false, false, true}));
  run_for(r.g, 0.2f);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, true, false, false}));
}

TEST(TimedSwitches, ThePointerButtonSwitchesWhileHeldAndAPressAndReleaseInOneFrameIsAPress) {
  Rig<Fire> r(row("DisableEnableComponents_Fire"));
  r.start();
  // One slot per frame, looked up by frame count; an empty slot means no input in that frame.
  std::vector<std::function<void(Input&)>> script(8);
  script[2] = [](Input& in) { in.press_button(1); };
  script[4] = [](Input& in) { in.release_button(1); };
  script[6] = [](Input& in) { in.press_button(1), in.release_button(1); };
  r.g.input_source = [&](Game& g) {
    // The bound is checked before the index, and the slot before the call, since calling an empty
    // std::function throws.
    if (g.time().frame_count < script.size() && script[g.time().frame_count])
      script[g.time().frame_count](g.input());
  };
  std::vector<bool> on;
  for (int i = 0; i < 8; ++i) {
    r.g.step(kExactFrame);
    on.push_back(r.components[0]->enabled());
  }
  // Components start on (the row flips them): off while held, on after the release, off after
  // the press-and-release of one frame, and they stay off.
  EXPECT_EQ(on, (std::vector<bool>{true, true, false, false, true, true, false, false}));
}

TEST(TimedSwitches, BadConfigurationIsSaidOnceAndTheRestStillSwitches) {
  Rig<Enable_Object_On_Start> r(row("Enable_Object_On_Start"));
  r.start();
  // Put between the two good entries, so the test shows that the switch reports the gap and goes
  // on to the entry behind it.
  r.sw->ObjectToEnable.insert(r.sw->ObjectToEnable.begin() + 1, Handle<SceneObject>());
  r.g.step(kExactFrame);
  EXPECT_EQ(r.state(), (std::vector<bool>{true, true}));
  EXPECT_EQ(lines_with(r.g, "ObjectToEnable has an empty entry"), 1);

  // NaN compares false with every number, so a plain "has the time come" test could wait for ever.
  // The switch must act within a few frames instead and report the value once.
  Rig<Enable_ObjectByTime> nan(row("Enable_ObjectByTime"), std::nanf(""));
  nan.start();
  nan.g.step(kExactFrame);
  nan.g.step(kExactFrame);
  nan.g.step(kExactFrame);
  EXPECT_TRUE(nan.objects[0]->active_self());
  EXPECT_EQ(lines_with(nan.g, "lifeTime is nan"), 1);
  // A negative time counts as no wait, so the target is on within three frames.
  Rig<Enable_ObjectByTime> negative(row("Enable_ObjectByTime"), -3);
  negative.start();
  for (int i = 0; i < 3; ++i) negative.g.step(kExactFrame);
  EXPECT_TRUE(negative.objects[0]->active_self());
}

TEST(TimedSwitches, ActionsAreRegisteredUnderTheirRowsNames) {
  for_each_member<TimedSwitch, kTimedSwitches>([&]<class S>(const SwitchRow& r) {
    const ClassInfo& info = class_info_of<S>();
    // Holds in both directions: a class whose row has another action, or none, must not offer
    // "setactive". The pointer is tested first because a string_view cannot be made from null.
    EXPECT_EQ(info.action(Name("setactive")) != nullptr,
              r.action && std::string_view(r.action) == "setactive")
        << r.name;
    if (r.action) {
      EXPECT_NE(info.action(Name(r.action)), nullptr) << r.name;
    }
    // The C++ field exists in every class, as the rig sets it for all, but it is registered only
    // where a step really waits for it.
    EXPECT_EQ(info.field("lifeTime") != nullptr, r.first.wait == kLifeTime || r.then.wait == kLifeTime)
        << r.name;
  });
}

TEST(TimedSwitches, TheListenerHearsWhatWasSwitched) {
  Rig<Enable_Object_On_Start> r(row("Enable_Object_On_Start"));
  r.start();
  std::vector<std::string> heard;
  // Added before the first step, in which the switch acts. The text is copied into a string,
  // because a string_view does not keep its characters alive after the call.
  r.g.shared<ToolkitEvents>().acted.add([&](const Component&, std::string_view w) { heard.emplace_back(w); });
  r.g.step(kExactFrame);
  EXPECT_EQ(heard, (std::vector<std::string>{"activated 'T0'", "activated 'T1'"}));
}

}  // namespace
}  // namespace sg
