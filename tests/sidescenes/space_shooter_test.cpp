/*
 * Plays the space shooter's pieces together on the shipped templates: pooled shots and hazards,
 * the play area, the wave controller, the player and the coin. The Shooter fixture leaves the
 * controller inactive, so a test can set its fields first and call start() afterwards. Waves are
 * held back for 100 s by default, which keeps pool counts and scores exact for objects a test
 * takes itself. Results are read from the score, the labels, the pool's statistics, the log and
 * the events in `heard`.
 */
#include "sidescenes/space_shooter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "sidescenes/side_scene_events.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using testkit::kPhysicsStepFrame;

// Steps while the summed time is below `seconds`, so the last step may end slightly past it. Time
// limits in the tests leave room for that.
void run_for(Game& g, float seconds) {
  for (float t = 0; t < seconds; t += kPhysicsStepFrame) g.step(kPhysicsStepFrame);
}

// Counts lines that contain the text, so a message repeated within one line counts once.
int lines_with(Game& g, const std::string& text) {
  int n = 0;
  for (auto& l : g.log().lines()) n += l.find(text) != std::string::npos;
  return n;
}

/// The shooter's pieces on the shipped game's templates: a controller with its labels, the play
/// area, and the player's ship when asked for.
struct Shooter {
  Game g{testkit::shipped_game_options()};
  GameController* gc = nullptr;
  Label *score = nullptr, *restart = nullptr, *over = nullptr;
  std::vector<std::string> heard;

  Shooter() {
    install_presentation(g);
    // Collects event texts from all components in order, so a test can compare the whole list or
    // just its ends.
    g.shared<SideSceneEvents>().happened.add(
        [&](const Component&, std::string_view w) { heard.emplace_back(w); });
    SceneObject& c = g.create_object("GameController");
    c.set_tag(kGameControllerTag);
    // Inactive before the component is added: startWait and the wave settings can still be changed
    // until start() activates the object.
    c.set_active(false);
    gc = &c.add<GameController>();
    score = &g.create_object("Score").add<Label>();
    restart = &g.create_object("Restart").add<Label>();
    over = &g.create_object("Over").add<Label>();
    gc->scoreText = score, gc->restartText = restart, gc->gameOverText = over;
    gc->startWait = 100;  // no waves unless a test asks
    SceneObject& area = g.create_object("Boundary");
    area.set_tag(kBoundaryTag);
    BoxCollider& box = area.add<BoxCollider>();
    box.size = {20, 6, 30}, box.is_trigger = true;
    box.refresh();
    area.add<DestroyByBoundary>();
  }
  void start() { gc->object().set_active(true); }
  // A kinematic ship with a collider but no PlayerController, so it stays where it is put unless a
  // test adds one.
  SceneObject& player(Vec3 at) {
    SceneObject& p = g.create_object("Player");
    p.set_tag("Player");
    p.transform().set_position(at);
    p.add<CapsuleCollider>();
    p.add<RigidBody>().is_kinematic = true;
    return p;
  }
  SceneObject* take(const char* name, Vec3 at, Quat rotation = Quat::identity()) {
    return pool_of(g).acquire(name, at, rotation);
  }
};

TEST(SpaceShooter, AShotHitsAHazardScoresOnceAndBothGoBackToThePool) {
  Shooter s;
  s.start();
  // Handles, as the objects are looked at again after they have gone back to the pool. The pool
  // deactivates them instead of destroying them, so they still resolve.
  Handle<SceneObject> rock(s.take("Asteroid1", {0, 0, 6}));
  Handle<SceneObject> bolt(s.take("Bolt", {0, 0, 0}));
  run_for(s.g, 1);
  EXPECT_EQ(s.gc->score, 10);
  EXPECT_EQ(s.score->text, "Score: 10");
  EXPECT_FALSE(rock->active_self());
  EXPECT_FALSE(bolt->active_self());
  EXPECT_TRUE(pool_of(s.g).owns(*rock));
  // One explosion, which goes back to the pool after its lifetime; taken again, it goes back again.
  ObjectPool::Stats st = pool_of(s.g).stats();
  // The rock, the bolt and one explosion. All three are free again, so a second explosion or an
  // object that was not returned would change these numbers.
  EXPECT_EQ(st.made, 3u);
  EXPECT_EQ(st.free, 3u);
  Handle<SceneObject> blast(s.take("AsteroidExplosion", {0, 0, 0}));
  run_for(s.g, 1);
  EXPECT_FALSE(blast->active_self());
  // The earlier explosion is handed out again instead of a new one being made, and its lifetime
  // must start afresh for it to return a second time.
  EXPECT_EQ(pool_of(s.g).stats().reused, 1u);
  EXPECT_EQ(s.heard, (std::vector<std::string>{"hit by 'Bolt', +10 (score 10)"}));
}

TEST(SpaceShooter, AHazardLeavingThePlayAreaGoesBackWithoutScoring) {
  Shooter s;
  s.start();
  Handle<SceneObject> rock(s.take("Asteroid2", {0, 0, 10}));
  run_for(s.g, 6);  // at 5 units a second it leaves the box (z -9) after about 4 s
  EXPECT_FALSE(rock->active_self());
  EXPECT_EQ(s.gc->score, 0);
  // The rock is the single pooled object here, so one free object means it came back, with no
  // explosion made.
  EXPECT_EQ(pool_of(s.g).stats().free, 1u);
}

TEST(SpaceShooter, ThePlayerHitEndsTheGameAndTheRestartComesAfterTheWave) {
  Shooter s;
  s.gc->hazards = {s.g.load_template("Asteroid1")};
  // Short waits fit a whole wave into the test, while waveWait leaves a gap in which the game is
  // over but the restart is not yet offered.
  s.gc->hazardCount = 2, s.gc->startWait = 0.5f, s.gc->spawnWait = 0.5f, s.gc->waveWait = 2;
  s.gc->spawnValues = {0, 0, 6};  // straight at the player
  s.player({0, 0, 0});
  s.start();
  run_for(s.g, 2);
  EXPECT_TRUE(s.gc->gameOver);
  EXPECT_EQ(s.over->text, "Game Over!");
  EXPECT_EQ(s.gc->score, 10);  // the hazard that hit the player scores too
  // The game is already over, but the prompt waits for the wave to finish.
  EXPECT_EQ(s.restart->text, "");
  // R before the prompt does nothing.
  s.g.input_source = [](Game& g) {
    if (g.time().frame_count % 2 == 0)
      g.input().press_key("R");
    else
      g.input().release_key("R");
  };
  run_for(s.g, 0.5f);
  EXPECT_EQ(s.g.scene_name(), "");
  s.g.input_source = nullptr;
  run_for(s.g, 1.2f);  // the second hazard came at 1 s; the wave ends with waveWait at 3 s
  // By now 2 + 0.5 + 1.2 = 3.7 s have been run, enough for both hazards and the wait after the
  // wave.
  EXPECT_EQ(s.restart->text, "Press 'R' for Restart");
  EXPECT_TRUE(s.gc->restart);
  // Just the first and last events are fixed, since the hits between them depend on flight times.
  EXPECT_EQ(s.heard.front(), "wave 1");
  EXPECT_EQ(s.heard.back(), "press R to restart");
}

TEST(SpaceShooter, HoldingFireFiresAtTheFireRate) {
  Shooter s;
  SceneObject& p = s.player({0, 0, -20});  // out of the play area: its shots leave at once
  SceneObject& muzzle = s.g.create_object("Muzzle", &p);
  PlayerController& pc = p.add<PlayerController>();
  // Wide enough to include z -20, so the ship may stay outside the play area.
  pc.boundary = {-30, 30, -30, 30};
  pc.shot = s.g.load_template("Bolt");
  pc.shotSpawn = &muzzle;
  // Pressed each frame and never released, which the controller sees as a held key. The controller
  // object is not started, so no hazards enter the pool's counts.
  s.g.input_source = [](Game& g) { g.input().press_key("LeftCtrl"); };
  run_for(s.g, 1.01f);
  ObjectPool::Stats st = pool_of(s.g).stats();
  // Shots that left the area may be handed out again, so new and reused objects are added up to
  // get the number of shots fired.
  EXPECT_EQ(st.made + st.reused, 4u);  // at 0, 0.25, 0.5 and 0.75 s... and the next after 1 s
}

TEST(SpaceShooter, BadConfigurationIsSaidOnce) {
  Shooter s;
  // No start delay and a wave wait of 0.1 s let several waves pass within the second, so a
  // complaint repeated per wave would be counted more than once.
  s.gc->hazardCount = 3, s.gc->startWait = 0, s.gc->spawnWait = -1, s.gc->waveWait = 0.1f;
  s.start();
  run_for(s.g, 1);
  EXPECT_EQ(lines_with(s.g, "hazards is empty"), 1);
  EXPECT_EQ(lines_with(s.g, "spawnWait is -1"), 1);
  EXPECT_GT(s.gc->wave, 1);  // the waves go on, bringing nothing

  // A game without any controller: the hazard reports the missing one and the step still
  // completes.
  Game bare;
  bare.create_object("Rock").add<DestroyByContact>();
  bare.step(kPhysicsStepFrame);
  EXPECT_EQ(lines_with(bare, "Cannot find 'GameController' script"), 1);

  // A plain list of four numbers is not accepted as a Boundary, and the text describing what was
  // expected must name its fields.
  Value list = Value::list({Value::of(1), Value::of(2), Value::of(3), Value::of(4)});
  DecodeContext ctx;
  std::string expected;
  EXPECT_FALSE(FieldCodec<Boundary>::decode(list, ctx, expected));
  EXPECT_NE(expected.find("xMin"), std::string::npos);
}

TEST(Coin, CountsAPlayerThatFliesOverIt) {
  Shooter s;
  s.start();
  SceneObject& coin = s.g.create_object("Coin");
  // Kept inactive until the trigger flag and the Coin are both in place, so the first active frame
  // sees the finished object.
  coin.set_active(false);
  coin.add<SphereCollider>().is_trigger = true;
  coin.add<Coin>();
  coin.set_active(true);
  SceneObject& p = s.player({0, 0, -3});
  PlayerController& pc = p.add<PlayerController>();
  pc.boundary = {-10, 10, -10, 10};
  s.g.input_source = [](Game& g) { g.input().press_key("W"); };
  run_for(s.g, 0.6f);
  // The ship overlaps the coin for more than a moment, yet it counts once, on entry.
  EXPECT_EQ(s.gc->score, 1);
  EXPECT_TRUE(coin.active_self());  // the coin stays
}

TEST(PerlinNoise, StaysWithinZeroAndOneAndIsTheSameEveryTime) {
  // Starting at the opposite ends makes the first sample set both values.
  float lo = 1, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    // Fractional steps move the samples off whole coordinates, where gradient noise has a fixed
    // value. The 0.3 and 0.7 limits below then rule out a function that is in range but nearly
    // constant.
    float n = perlin_noise(static_cast<float>(i) * 0.37f, static_cast<float>(i % 17) * 0.61f);
    lo = std::min(lo, n), hi = std::max(hi, n);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, 0.3f);
  EXPECT_GT(hi, 0.7f);
  EXPECT_EQ(perlin_noise(1.5f, 2.25f), perlin_noise(1.5f, 2.25f));
}

}  // namespace
}  // namespace sg
