#include "core/secondary_guns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr float kFrame = 1 / 64.0f;

/// A gun with a muzzle and a shot template named "Round"; counts the rounds in the scene.
struct Range {
  Game game;
  SceneObject& gun = game.create_object("Gun");
  SceneObject& muzzle = game.create_object("Muzzle", &gun);
  std::shared_ptr<Template> round = std::make_shared<Template>();
  Shoot2* shoot = nullptr;
  explicit Range(float fire_rate) {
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
      game.step(kFrame);
      if (rounds() > before + 1) ++doubled;
    }
    game.input_source = nullptr;
    return doubled;
  }
  size_t rounds() const {
    size_t n = 0;
    for (SceneObject* o : game.roots())
      if (o->name() == "Round") ++n;
    return n;
  }
};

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
    EXPECT_EQ(r.frames(static_cast<int>(std::lround(c.real_seconds / kFrame)), true), 0);
    EXPECT_EQ(r.rounds(), c.rounds) << "rate " << c.rate << " scale " << c.time_scale;
  }
  Range r(0.25f);
  r.frames(64, false);
  EXPECT_EQ(r.rounds(), 0u) << "the button is not held";
}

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

TEST(Shoot2, MissingPartsAndABadRateAreLoggedOnceAndTheGameRuns) {
  Range r(std::numeric_limits<float>::quiet_NaN());
  r.shoot->shotSpawn = {};
  r.frames(8, true);
  EXPECT_EQ(r.rounds(), 0u);
  ASSERT_EQ(r.game.log().lines().size(), 2u);
  EXPECT_NE(r.game.log().lines()[0].find("Shoot2 on 'Gun': fireRate"), std::string::npos);
  EXPECT_NE(r.game.log().lines()[1].find("no shotSpawn"), std::string::npos);
}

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
  game.step(kFrame);
  SceneObject* bang = game.find("Bang");
  ASSERT_NE(bang, nullptr);
  EXPECT_NEAR(bang->transform().position().x, 5, 1e-5f);
  ASSERT_EQ(game.log().lines().size(), 1u);
  EXPECT_NE(game.log().lines()[0].find("Shoot3 on 'Gun': no sound"), std::string::npos);
}

}  // namespace
}  // namespace sg
