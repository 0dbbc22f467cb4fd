/*
 * Runs a small Game frame by frame and checks the guns that spawn shots and sounds, and the
 * component that pins a character's hands and elbows to grips. The fixtures build a scene, a test
 * alters the component's fields, and stepping the game makes it act. Results are read back from
 * the scene's root objects, the animator's goals and hints, and the log. The number of log lines
 * matters as much as their text, because a bad setup must be reported once and not on each frame.
 */
#include "core/secondary_guns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using sg::testkit::kExactFrame;

/// A gun with a muzzle and a shot template named "Round"; counts the rounds in the scene.
struct Range {
  // Declared first because the initialisers below create their objects in it, and members are
  // built in order of declaration.
  Game game;
  SceneObject& gun = game.create_object("Gun");
  SceneObject& muzzle = game.create_object("Muzzle", &gun);
  std::shared_ptr<Template> round = std::make_shared<Template>();
  Shoot2* shoot = nullptr;
  explicit Range(float fire_rate) {
    // rounds() counts by this name, so the two strings must stay the same.
    round->root.name = "Round";
    muzzle.transform().set_position({0, 1, 2});
    muzzle.transform().set_rotation(Quat::euler(0, 90, 0));
    shoot = &gun.add<Shoot2>();
    shoot->shot = round;
    shoot->shotSpawn = Handle<SceneObject>(&muzzle);
    shoot->fireRate = fire_rate;
  }
  /// Frames with "Fire1" held (or not); returns how many frames fired more than once.
  int frames(int n, bool held) {
    int doubled = 0;
    for (int i = 0; i < n; ++i) {
      game.input_source = [held](Game& g) { held ? g.input().press_button(0) : g.input().release_button(0); };
      size_t before = rounds();
      game.step(kExactFrame);
      // Comparing with the count before the step catches a burst that the final total could hide,
      // such as two rounds in one frame and none when the next was due.
      if (rounds() > before + 1) ++doubled;
    }
    game.input_source = nullptr;
    return doubled;
  }
  // Looks only at root objects, so a shot parented to the gun or the muzzle would not be counted.
  size_t rounds() const {
    size_t n = 0;
    for (SceneObject* o : game.roots())
      if (o->name() == "Round") ++n;
    return n;
  }
};

// One step is 1/64 s of real time, so 0.25 s is 16 steps. At time scale 0.1 the ten real seconds
// are 640 steps but only one second of game time, which gives the same four rounds as the first
// case.
TEST(Shoot2, FiresAtTheRateInGameTimeWhileHeld) {
  struct Case {
    float rate, time_scale, real_seconds;
    size_t rounds;
  } cases[] = {
      {0.25f, 1, 1, 4},      // t = 1/64 (the first frame), then every 0.25 s: 4 in the first second
      {0.25f, 0.1f, 10, 4},  // ten times less often per real second
      {0.25f, 0, 2, 0},      // game time stands still: "later than nextFire" never comes
      {0, 1, 0.25f, 16},     // no rate: once a frame, never twice
  };
  for (const Case& c : cases) {
    Range r(c.rate);
    r.game.time().time_scale = c.time_scale;
    EXPECT_EQ(r.frames(static_cast<int>(std::lround(c.real_seconds / kExactFrame)), true), 0);
    EXPECT_EQ(r.rounds(), c.rounds) << "rate " << c.rate << " scale " << c.time_scale;
  }
  Range r(0.25f);
  r.frames(64, false);
  EXPECT_EQ(r.rounds(), 0u) << "the button is not held";
}

// A new gun fires on its first held frame, so a single step gives one round. The closing count is
// needed because the loop would also pass with no round to inspect.
TEST(Shoot2, ShotsLeaveFromTheMuzzlePose) {
  Range r(1);
  r.frames(1, true);
  for (SceneObject* o : r.game.roots())
    if (o->name() == "Round") {
      EXPECT_NEAR((o->transform().position() - Vec3{0, 1, 2}).length(), 0, 1e-5f);
      EXPECT_NEAR(angle(o->transform().rotation(), Quat::euler(0, 90, 0)), 0, 0.01f);
    }
  EXPECT_EQ(r.rounds(), 1u);
}

// Both faults are present at once and fire is held for eight frames, yet the log ends with two
// lines, one for each fault, the rate before the missing spawn point.
TEST(Shoot2, MissingPartsAndABadRateAreLoggedOnceAndTheGameRuns) {
  Range r(std::numeric_limits<float>::quiet_NaN());
  r.shoot->shotSpawn = {};
  r.frames(8, true);
  EXPECT_EQ(r.rounds(), 0u);
  ASSERT_EQ(r.game.log().lines().size(), 2u);
  EXPECT_NE(r.game.log().lines()[0].find("Shoot2 on 'Gun': fireRate"), std::string::npos);
  EXPECT_NE(r.game.log().lines()[1].find("no shotSpawn"), std::string::npos);
}

// The action is called directly, with no input or rate involved. The first call finds its fields
// empty and must return after logging; the single line at the end shows that the successful second
// call added none.
TEST(Shoot3, SpawnsTheSoundAtItsPoint) {
  Game game;
  SceneObject& point = game.create_object("Speaker");
  point.transform().set_position({5, 0, 0});
  auto sound = std::make_shared<Template>();
  sound->root.name = "Bang";
  auto& s3 = game.create_object("Gun").add<Shoot3>();
  s3.spawnsound();  // nothing set yet: one log line
  s3.sound = sound;
  s3.soundSpawn = Handle<SceneObject>(&point);
  s3.spawnsound();
  game.step(kExactFrame);
  SceneObject* bang = game.find("Bang");
  ASSERT_NE(bang, nullptr);
  EXPECT_NEAR(bang->transform().position().x, 5, 1e-5f);
  ASSERT_EQ(game.log().lines().size(), 1u);
  EXPECT_NE(game.log().lines()[0].find("Shoot3 on 'Gun': no sound"), std::string::npos);
}

/// A character with an animator and hand aiming at two grips and two elbow points.
struct Holder {
  Game game;
  SceneObject& body = game.create_object("Gunner");
  Animator& animator = body.add<Animator>();
  SceneObject& right = game.create_object("RightGrip");
  SceneObject& left = game.create_object("LeftGrip");
  SceneObject& right_elbow = game.create_object("RightElbow");
  SceneObject& left_elbow = game.create_object("LeftElbow");
  // Must come after the Animator: the component takes the animator its object already has, and one
  // added later is not picked up.
  IKControlHand& ik = body.add<IKControlHand>();
  // The weights are left alone here, and tests rely on their default of 1. Each target has its own
  // place, so a goal wired to the wrong one would show.
  Holder() {
    right.transform().set_pose({0.3f, 1, 0.5f}, Quat::euler(0, 20, 0));
    left.transform().set_pose({-0.2f, 1.1f, 0.9f}, Quat::euler(10, 0, 0));
    right_elbow.transform().set_position({0.5f, 0.8f, 0});
    left_elbow.transform().set_position({-0.5f, 0.8f, 0});
    ik.rightHandObj = &right;
    ik.leftHandObj = &left;
    ik.rightElbowObj = &right_elbow;
    ik.leftElbowObj = &left_elbow;
  }
};

// Either weight can be enough to write the right hand's goal. Position 0.005 with rotation 0
// leaves it at weight 0 and the origin, while the same 0.005 with rotation 0.5 writes both weights
// and the full pose. The other limbs are checked in each case, so skipping one hand must not skip
// them.
TEST(IKControlHand, PinsTheHandsAndElbowsByTheirWeightsDuringTheIkPass) {
  struct Case {
    float position, rotation;
    bool touched;
  };
  for (const Case& c :
       {Case{1, 1, true}, Case{0.005f, 0, false}, Case{0.005f, 0.5f, true}, Case{0, 0.2f, true}}) {
    Holder h;
    ASSERT_EQ(h.ik.animator.get(), &h.animator);
    h.ik.ikRightHandPositionAmount = c.position;
    h.ik.ikRightHandRotationAmount = c.rotation;
    h.ik.ikRightElbowPositionAmount = 0.75f;
    h.game.step(kExactFrame);
    ASSERT_GE(h.animator.ik_passes(), 1);
    const Animator::Goal& g = h.animator.goal(IkGoal::RightHand);
    if (c.touched) {
      EXPECT_FLOAT_EQ(g.position_weight, c.position);
      EXPECT_FLOAT_EQ(g.rotation_weight, c.rotation);
      EXPECT_EQ(g.position, h.right.transform().position());
      EXPECT_EQ(g.rotation, h.right.transform().rotation());
    } else {
      EXPECT_EQ(g.position_weight, 0);
      EXPECT_EQ(g.position, Vec3{});
    }
    EXPECT_EQ(h.animator.goal(IkGoal::LeftHand).position, h.left.transform().position());
    EXPECT_FLOAT_EQ(h.animator.hint(IkHint::RightElbow).weight, 0.75f);
    EXPECT_EQ(h.animator.hint(IkHint::LeftElbow).position, h.left_elbow.transform().position());
    EXPECT_TRUE(h.game.log().lines().empty());
  }
}

// The first step must run while the targets are still valid, since it writes the weights and
// places that are expected to stay. Once the right grip is destroyed its reference must not be
// read, so that hand is checked through its goal alone.
TEST(IKControlHand, AGoalThatLosesItsTargetKeepsItsLastWeightAndPlace) {
  Holder h;
  h.game.step(kExactFrame);
  Vec3 was = h.left_elbow.transform().position();
  h.ik.leftElbowObj = nullptr;  // cleared at run time
  h.game.destroy(h.right);      // and the right grip destroyed
  h.game.step(kExactFrame);
  // Moving the old target after it was cleared shows that the hint holds (-0.5, 0.8, 0) and no
  // longer follows the object.
  h.left_elbow.transform().set_position({9, 9, 9});
  h.game.step(kExactFrame);
  EXPECT_EQ(h.animator.hint(IkHint::LeftElbow).position, was);
  EXPECT_FLOAT_EQ(h.animator.hint(IkHint::LeftElbow).weight, 1);
  EXPECT_FLOAT_EQ(h.animator.goal(IkGoal::RightHand).position_weight, 1);
  // A target whose pose is not a number is refused as well.
  h.left.transform().set_position({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  h.game.step(kExactFrame);
  EXPECT_TRUE(std::isfinite(h.animator.goal(IkGoal::LeftHand).position.x));
  ASSERT_EQ(h.game.log().lines().size(), 1u);  // said once
  EXPECT_NE(h.game.log().lines()[0].find("'Gunner'"), std::string::npos);
}

// Checks the scene's own wiring: the targets and the 0.6 elbow weight come from the loaded scene
// and are not set here.
TEST(IKControlHand, TheTurnersGunnerHoldsTheBlaster) {
  Game g(sg::testkit::shipped_game_options());
  ASSERT_TRUE(g.load_scene("Turners"));
  for (int i = 0; i < 3; ++i) g.step(kExactFrame);
  const Animator* a = g.find("Gunner")->get<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->goal(IkGoal::RightHand).position, g.find("Blaster/RightGrip")->transform().position());
  EXPECT_EQ(a->goal(IkGoal::LeftHand).rotation, g.find("Blaster/LeftGrip")->transform().rotation());
  EXPECT_FLOAT_EQ(a->hint(IkHint::LeftElbow).weight, 0.6f);
}

// An animator does exist by the time the game steps, but its goal must keep weight 0. Since the
// component's weights default to 1, a write would show.
TEST(IKControlHand, WithoutAnAnimatorItDoesNothing) {
  Game g;
  SceneObject& o = g.create_object("Statue");
  auto& ik = o.add<IKControlHand>();
  o.add<Animator>();  // added after: not the component's
  g.step(kExactFrame);
  EXPECT_EQ(ik.animator.get(), nullptr);
  EXPECT_EQ(o.get<Animator>()->goal(IkGoal::RightHand).position_weight, 0);
}

}  // namespace
}  // namespace sg
