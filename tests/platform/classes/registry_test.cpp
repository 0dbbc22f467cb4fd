/*
 * Declares small component classes through the field, family and component macros and checks what
 * the registry then knows of them. One template makes a class for each row of a constant table,
 * and the row decides the fields, the starting moment and the ending. The first test reads the
 * registered descriptions. The second builds the classes from scene text, runs them past their
 * delays and compares the state dump, so a mistake in registration shows up as a wrong
 * description, wrong behaviour or a wrong dump.
 */
#include "platform/classes/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state_dump.hpp"
#include "platform/classes/family.hpp"
#include "platform/data/json.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

// A small family shaped like the timed switches: rows differ in a constant (the default delay), in
// which moment starts them, in whether they have a target field, and in what they do at the end.
enum class Start { FirstFrame, Enabled };
enum class End { Deactivate, Count };
struct SwitchRow {
  const char* name;
  Start start;
  float delay;  // construction default of `delay`, seconds
  bool has_target;
  End end;
};

// clang-format off
inline constexpr SwitchRow kRegistryTestSwitches[] = {
  {.name = "RegistryTestLateOff", .start = Start::FirstFrame, .delay = 0.5f, .has_target = true,  .end = End::Deactivate},
  {.name = "RegistryTestCounter", .start = Start::Enabled,    .delay = 2,    .has_target = false, .end = End::Count},
};
// clang-format on

template <ClassName N>
class RegistryTestSwitch : public Component {
  // The row is found by the class's own name at compile time, so the conditions below are
  // constants and each class is built with just the parts its row asks for.
  static constexpr const SwitchRow& R = row_named(kRegistryTestSwitches, N.view());

 public:
  SG_FIELDS_BEGIN(RegistryTestSwitch);
  SG_FIELD(float, delay) = R.delay;
  // Present only for rows with has_target. The counter's class has no such field, so scene data
  // naming it is refused.
  SG_FIELD_IF(R.has_target, Handle<SceneObject>, target);
  SG_STATE(int, fired) = 0;
  SG_FIELDS_END();

  // The two constraints exclude each other, so each class has one starting moment. The registry
  // must leave the other one null, which the first test checks.
  void on_first_frame() requires(R.start == Start::FirstFrame) { start_routine(run()); }
  void on_enabled() requires(R.start == Start::Enabled) { start_routine(run()); }

 private:
  Routine run();
};

template <ClassName N>
Routine RegistryTestSwitch<N>::run() {
  // The delay is read when the routine runs, not when the class is made, so a value configured in
  // the scene replaces the row's default.
  co_await seconds(delay);
  ++fired;
  // R depends on N, so for Count rows this branch is discarded without being compiled for them. A
  // plain if would not do, as those classes have no target to name.
  if constexpr (R.end == End::Deactivate)
    if (SceneObject* t = target.get()) t->set_active(false);
}

SG_FAMILY(RegistryTestSwitch, kRegistryTestSwitches);
using RegistryTestLateOff = RegistryTestSwitch<"RegistryTestLateOff">;
using RegistryTestCounter = RegistryTestSwitch<"RegistryTestCounter">;

// A base that declares fields of its own, as the hit reactions' receiver base will.
class RegistryTestReceiver : public Component {
 public:
  SG_FIELDS_BEGIN(RegistryTestReceiver);
  SG_FIELD(float, decayTime) = 10;
  SG_STATE(int, hits) = 0;
  SG_FIELDS_END();
};
class RegistryTestReaction : public RegistryTestReceiver {
 public:
  // Naming the base brings its fields in ahead of this class's own: decayTime before enableNext,
  // and hits before armed in the state.
  SG_FIELDS_BEGIN(RegistryTestReaction, RegistryTestReceiver);
  SG_FIELD(Handle<SceneObject>, enableNext);
  SG_STATE(bool, armed) = true;
  SG_FIELDS_END();
};
SG_COMPONENT(RegistryTestReaction);

// Keeps the order of declaration, so the comparisons below also fail when fields are merely
// reordered.
std::vector<std::string> names(const std::vector<FieldInfo>& fields) {
  std::vector<std::string> out;
  for (const FieldInfo& f : fields) out.push_back(f.name);
  return out;
}

TEST(Registry, EachFamilyRowMakesAClassWithItsOwnFieldsMomentsAndDefaults) {
  struct Case {
    const char* name;
    std::vector<std::string> fields, state;
    bool first_frame, enabled;
    float delay;  // default of the first field, when there is one
  };
  const Case cases[] = {
      {"RegistryTestLateOff", {"delay", "target"}, {"fired"}, true, false, 0.5f},
      {"RegistryTestCounter", {"delay"}, {"fired"}, false, true, 2},
      {"RegistryTestReaction", {"decayTime", "enableNext"}, {"hits", "armed"}, false, false, 10},
  };
  for (const Case& c : cases) {
    const ClassInfo* info = Registry::find(c.name);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->name, c.name);
    EXPECT_EQ(names(info->fields), c.fields) << c.name;
    EXPECT_EQ(names(info->state), c.state) << c.name;
    EXPECT_EQ(info->moments.first_frame != nullptr, c.first_frame) << c.name;
    EXPECT_EQ(info->moments.enabled != nullptr, c.enabled) << c.name;
    EXPECT_EQ(info->moments.frame, nullptr) << c.name;  // no row has an every-frame moment
    auto defaults = info->defaults();
    ASSERT_FALSE(defaults.empty());
    // The delays 0.5, 2 and 10 have exact binary forms, so float and double can be compared for
    // equality here. A default such as 0.1 could not.
    EXPECT_EQ(defaults[0].second.number, c.delay) << c.name;
  }
  // Compares addresses: the lookup by type and the lookup by name must lead to one and the same
  // description, not to equal copies.
  EXPECT_EQ(&class_info_of<RegistryTestLateOff>(), Registry::find("RegistryTestLateOff"));
}

std::string joined(const std::vector<std::string>& errors) {
  std::string out;
  for (const std::string& e : errors) out += e + "\n";
  return out;
}

TEST(Registry, RowsRunTheirOwnMomentAndBehaviourFromSceneData) {
  auto r = parse_scene(R"({"objects": [
      {"name": "Lamp"},
      {"name": "Switch", "components": [
        {"class": "RegistryTestLateOff", "fields": {"target": {"ref": "Lamp"}}},
        {"class": "RegistryTestCounter", "fields": {"delay": 1}}]}]})",
                       "family.json", TemplateLoader{});
  ASSERT_TRUE(r) << joined(r.errors);
  Game g;
  g.activate_scene(r.value);
  SceneObject* lamp = g.find("Lamp");
  SceneObject* sw = g.find("Switch");
  ASSERT_TRUE(lamp && sw);
  auto* late = sw->get<RegistryTestLateOff>();
  auto* counter = sw->get<RegistryTestCounter>();
  // Forty frames lie past the first switch's default of 0.5 s but short of the 1 s the scene gives
  // the counter. Thirty more pass that 1 s while staying below the row's default of 2 s, which
  // proves that the configured value is used.
  for (int i = 0; i < 40; ++i) g.step(1.0f / 60);  // 0.67 s
  EXPECT_EQ(late->fired, 1);
  EXPECT_FALSE(lamp->active_self());
  EXPECT_EQ(counter->fired, 0);
  for (int i = 0; i < 30; ++i) g.step(1.0f / 60);  // 1.17 s
  EXPECT_EQ(counter->fired, 1);

  // The dump shows configured and own state fields under their declared names.
  Value dump = dump_state(g);
  const Value* comps = nullptr;
  for (const Value& o : dump.find("objects")->items)
    if (o.find("name")->text == "Switch") comps = o.find("components");
  ASSERT_TRUE(comps && comps->items.size() == 2);
  // Compared as written text, so names, nesting and number formatting all count. The reference is
  // written as the object's path, in the form scene data uses.
  EXPECT_EQ(write_json(comps->items[0]),
            write_json(Value::map({
                {"class", Value::of("RegistryTestLateOff")},
                {"enabled", Value::of(true)},
                {"fields", Value::map({{"delay", Value::of(0.5f)},
                                       {"target", Value::map({{"ref", Value::of("Lamp")}})}})},
                {"state", Value::map({{"fired", Value::of(1)}})},
            })));
  EXPECT_EQ(write_json(*comps->items[1].find("fields")),
            write_json(Value::map({{"delay", Value::of(1.0f)}})));
  EXPECT_EQ(write_json(*comps->items[1].find("state")), write_json(Value::map({{"fired", Value::of(1)}})));

  // A row without the field refuses it by name, and state is never configured.
  for (const char* bad : {R"({"class": "RegistryTestCounter", "fields": {"target": null}})",
                          R"({"class": "RegistryTestCounter", "fields": {"fired": 3}})"}) {
    auto refused = parse_scene(std::string(R"({"objects": [{"name": "X", "components": [)") + bad + "]}]}",
                               "bad.json", TemplateLoader{});
    // Both texts are well formed, so the refusal can come only from the field name, and the
    // message must say which class refused it.
    EXPECT_FALSE(refused) << bad;
    EXPECT_NE(joined(refused.errors).find("RegistryTestCounter"), std::string::npos)
        << joined(refused.errors);
  }
}

}  // namespace
}  // namespace sg
