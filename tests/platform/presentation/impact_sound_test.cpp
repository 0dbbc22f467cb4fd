/*
 * Checks how a bullet's impact sound picks its material from the struck object and which clip it
 * then plays at the hit point. material_of is asked directly first; then audio's on_play is
 * hooked, so that calls to heard can be compared as play records, with hand-filled hits in place
 * of real raycasts.
 */
#include "platform/presentation/impact_sound.hpp"

#include <gtest/gtest.h>

#include "platform/physics/colliders.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"
#include "support/configure.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

/// Takes the damage message, as a target does.
class Plate : public Component {
 public:
  SG_FIELDS_BEGIN(Plate);
  SG_FIELDS_END();
  // Plate has no Surface, so this action is what sets it apart from the bare Ground object, which
  // sounds as dirt.
  static void describe(ClassBuilder<Plate>& c) { c.action("Damage", &Plate::Damage); }
  void Damage(float) {}
};
SG_COMPONENT(Plate);

TEST(ImpactSound, MaterialComesFromTheSurfaceElseTargetOrGround) {
  Game g;
  ImpactSound& bullet = g.create_object("Bullet").add<ImpactSound>();
  SceneObject& crate = g.create_object("Crate");
  crate.add<Surface>().material = "wood";
  SceneObject& plank = g.create_object("Plank", &crate);
  SceneObject& plate = g.create_object("Plate");
  plate.add<Plate>();
  SceneObject& ground = g.create_object("Ground");
  SceneObject& odd = g.create_object("Odd");
  odd.add<Surface>().material = "cheese";

  EXPECT_EQ(bullet.material_of(plank), "wood");  // a child shares its parent's surface
  EXPECT_EQ(bullet.material_of(plate), "metal");
  EXPECT_EQ(bullet.material_of(ground), "dirt");
  EXPECT_EQ(bullet.material_of(odd), "dirt");
  bool said = false;
  // The unknown material falls back to dirt, and a log line names it beside the accepted ones.
  for (const std::string& l : g.log().lines())
    said |= l.find("\"cheese\" is none of dirt, metal") != std::string::npos;
  EXPECT_TRUE(said);

  // A hit on the plate and a miss into the ground sound apart, where they struck.
  std::vector<PlayRecord> heard;
  audio_of(g).on_play = [&](const PlayRecord& r) { heard.push_back(r); };
  BoxCollider& pc = plate.add<BoxCollider>();
  BoxCollider& gc = ground.add<BoxCollider>();
  RaycastHit on_plate, on_ground;
  on_plate.point = {0, 1, 30}, on_plate.collider = &pc;
  on_ground.point = {4, 0, 20}, on_ground.collider = &gc;
  bullet.heard(on_plate);
  bullet.heard(on_ground);
  // Stops the test on a wrong count, as the indexing below would run past the end.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].clip, "builtin:impact_metal");
  EXPECT_EQ(heard[0].position, (Vec3{0, 1, 30}));
  EXPECT_EQ(heard[1].clip, "builtin:impact_dirt");
}

}  // namespace
}  // namespace sg
