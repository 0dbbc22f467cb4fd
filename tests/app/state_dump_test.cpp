// The state dump shows the components' own state, by name, as it stands.
#include "app/state_dump.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/cli.hpp"
#include "platform/base/file_read.hpp"
#include "platform/data/json.hpp"
#include "platform/physics/character_controller.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// The "state" map of the first component of `cls` on the object called `object`, as compact JSON.
std::string state_json(const Value& dump, std::string_view object, std::string_view cls) {
  // The finds are not checked for null, so each object in the dump must have a name and
  // components, and each component compared must have a class. An object of the right name without
  // the component does not end the search.
  for (const Value& o : dump.find("objects")->items) {
    if (o.find("name")->text != object) continue;
    for (const Value& c : o.find("components")->items)
      if (c.find("class")->text == cls) return write_json(*c.find("state"), -1);
  }
  // No expected part matches this text, so a missing component fails its check with the reason
  // printed.
  return "<no " + std::string(cls) + " on " + std::string(object) + ">";
}

/// Whether `json` holds `part`.
bool holds(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

TEST(StateDump, EngineComponentsShowTheirOwnStateByName) {
  Game g;
  install_presentation(g);
  Template ground;
  ground.root.name = "Ground";
  // One unit thick and spawned at y = -0.5, so its top lies at 0, just under the walker's start at
  // 0.05.
  ground.root.with<BoxCollider>([](BoxCollider& c) { c.size = {100, 1, 100}; });
  g.spawn(ground, {0, -0.5f, 0}, {});
  Template walker;
  walker.root.name = "Walker";
  walker.root.with<CharacterController>([](CharacterController& c) { c.center = {0, 1, 0}; });
  auto* cc = g.spawn(walker, {0, 0.05f, 0}, {}).get<CharacterController>();
  Template hud;
  hud.root.name = "Hud";
  hud.root.with<Animator>([](Animator& a) { a.states = {"Idle", "Fire"}; });
  hud.root.with<MeshRenderer>();
  SceneObject& h = g.spawn(hud, {}, {});
  Button& buy = g.create_object("Buy").add<Button>();

  for (int i = 0; i < 5; ++i) {
    // Going down 2 units a second is about 0.033 a frame, so the 0.05 gap closes in the second
    // frame and the later moves press the walker on the ground, which the grounded check needs.
    cc->move(Vec3{0.5f, -2, 0} * kFrame);
    g.step(kFrame);
  }
  // Called directly, with no pointer, so the count rises to 2 while pressed stays false.
  buy.click();
  buy.click();
  auto* anim = h.get<Animator>();
  anim->play("Fire");
  anim->set_integer("rounds", 3);
  anim->set_trigger("Go");
  h.get<MeshRenderer>()->own_material().color = Color{1, 0, 0, 1};
  // Nothing here uses up the trigger, so the dump must still show it set after this frame.
  g.step(kFrame);

  const Value dump = dump_state(g);
  const std::string button = state_json(dump, "Buy", "Button");
  // Compared whole, so a new field in the button's state fails here; the larger states below are
  // checked in parts.
  EXPECT_EQ(button, R"({"clicks":2,"pressed":false})");

  const std::string walking = state_json(dump, "Walker", "CharacterController");
  EXPECT_TRUE(holds(walking, R"("registered":true)")) << walking;  // the base's state comes first
  EXPECT_TRUE(holds(walking, R"("grounded":true)")) << walking;
  EXPECT_TRUE(holds(walking, R"("flags":4)")) << walking;  // touched below

  const std::string animator = state_json(dump, "Hud", "Animator");
  EXPECT_TRUE(holds(animator, R"("current":"Fire")")) << animator;
  EXPECT_TRUE(holds(animator, R"("ints":{"rounds":3})")) << animator;
  EXPECT_TRUE(holds(animator, R"("triggers":{"Go":true})")) << animator;
  EXPECT_TRUE(holds(animator, R"("goals":[{"position")")) << animator;

  const std::string renderer = state_json(dump, "Hud", "MeshRenderer");
  EXPECT_TRUE(holds(renderer, R"("own":{"name":"Default","color":[1, 0, 0, 1]})")) << renderer;
  EXPECT_TRUE(holds(renderer, R"("visible_frame":)")) << renderer;
}

TEST(StateDump, TheGamesComponentsShowTheStateTheyKeep) {
  // A scoped shot at the 40 m board: the HUD keeps what it names and marks.
  const std::string file = testing::TempDir() + "sg_state_dump_hud.json";
  std::ostringstream out, err;
  // Goes the whole way from the command line through the timeline to the dump file, so the state
  // checked is the one a 3 second run writes out.
  ASSERT_EQ(run_cli({"run", "--game", sg::testkit::kShippedGame.string(), "--scene", "Range", "--input",
                     (sg::testkit::kShippedGame / "input/scope_shot.json").string(), "--seconds", "3",
                     "--dump", file},
                    out, err),
            0)
      << err.str();
  std::string text, error;
  ASSERT_TRUE(read_regular_file(file, text, error)) << error;
  // Removed before parsing, so a dump that does not parse leaves no file behind.
  std::remove(file.c_str());
  auto dump = parse_json(text, file, error);
  ASSERT_TRUE(dump) << error;
  const std::string hud = state_json(*dump, "Hud", "RifleHud");
  EXPECT_TRUE(holds(hud, R"("hit_what":"Board1")")) << hud;
  EXPECT_TRUE(holds(hud, R"("hit_target":true)")) << hud;
  // Matched as text: 39.96 with or without more digits passes, but 39.95 or a rounded 40 fails.
  EXPECT_TRUE(holds(hud, R"("hit_distance":39.96)")) << hud;
}

}  // namespace
}  // namespace sg
