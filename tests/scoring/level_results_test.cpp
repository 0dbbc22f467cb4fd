#include "scoring/level_results.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/gun_2.hpp"
#include "core/saved_state.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

struct Level1 {
  Game g{testkit::shipped_game_options()};
  Gun_2* rifle = nullptr;
  Level1() {
    install_presentation(g);
    EXPECT_TRUE(g.open_scene("L_1"));
    steps(30);  // the rifle is drawn
    rifle = g.find("Player/View/GunView/Rifle")->get<Gun_2>();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) g.step(kFrame);
  }
  /// Aims by the rifle's offset (thousandths of the view's axes) and fires; two seconds a shot
  /// leave time for the bolt.
  void fire(Vec2 offset_change) {
    rifle->OffsetAdjust(offset_change);
    steps(10);
    rifle->Shoot();
    steps(6);
  }
  void wait_for_the_bolt() { steps(104); }
  std::string text(const char* object) { return g.find(object)->get<Label>()->text; }
  bool gui_shows(const std::string& text) {
    for (const GuiDraw& d : gui_of(g).draw_list())
      if (d.text == text) return true;
    return false;
  }
};

TEST(LevelResults, AHeadshotCountsShowsItsPopUpAndTheLevelsShotsAreListedWithTheLongestMarked) {
  Level1 l;
  l.fire({0, 37});  // the first board's head
  EXPECT_EQ(l.text("HeadShotText"), "HeadShot : 1");
  EXPECT_EQ(l.text("ScoreText"), "Score:  2");
  EXPECT_EQ(l.text("HeadScoreText"), "Score: 4");
  EXPECT_TRUE(l.gui_shows("+2")) << "the pop-up's shadow";
  EXPECT_TRUE(l.gui_shows("   2")) << "the pop-up";
  EXPECT_EQ(l.g.find("Target1"), nullptr) << "a headshot takes the board";
  l.wait_for_the_bolt();
  l.fire({0, -13});  // the second head
  l.wait_for_the_bolt();
  l.fire({-133, -24});  // the bottle
  l.wait_for_the_bolt();
  l.fire({213, 0});  // the cash bottle
  l.wait_for_the_bolt();
  EXPECT_EQ(l.text("BottleText"), "1 /5");
  EXPECT_EQ(l.text("CashBottleText"), ": 1");
  l.fire({-80, 0});  // the last board's body: the level is won
  l.steps(2);
  auto* results = l.g.find("ShotLog")->get<LevelResults>();
  ASSERT_EQ(results->shots().size(), 5u);
  EXPECT_EQ(results->shots()[0].kind, "head");
  EXPECT_EQ(results->shots()[2].kind, "bottle");
  EXPECT_EQ(results->shots()[3].kind, "cash bottle");
  EXPECT_EQ(results->shots()[4].kind, "body");
  EXPECT_EQ(results->shots()[4].points, 2);
  EXPECT_TRUE(l.g.find("Results")->active_self());
  const std::string shots = l.text("Results/Shots");
  EXPECT_NE(shots.find("Target3  body  59.95 m  +2  << longest"), std::string::npos) << shots;
  EXPECT_FLOAT_EQ(read_key(l.g.store(), FloatKey("BestShot")), 59.95f);
  // The panel counts up: the score to 6, the headshots to 2 (with a cash bottle paying 100).
  l.steps(5 * 60);
  EXPECT_EQ(l.text("Results/ResScore"), "6");
  EXPECT_EQ(l.text("Results/ResHeads"), "HeadShot : 2");
  EXPECT_EQ(l.text("Results/ResCash"), ": 1");
  EXPECT_EQ(read_key(l.g.store(), keys::Highscore), 6);
  EXPECT_EQ(read_key(l.g.store(), keys::HiHeadScore), 8);
}

TEST(LevelResults, ALowerBestLeavesTheRiflesRecord) {
  Level1 l;
  write_key(l.g.store(), FloatKey("BestShot"), 500);
  for (int i = 0; i < 3; ++i) l.fire({0, 0}), l.wait_for_the_bolt();
  l.steps(2);
  EXPECT_FLOAT_EQ(read_key(l.g.store(), FloatKey("BestShot")), 500);
  EXPECT_NE(l.text("Results/RifleRecord").find("500.00 m"), std::string::npos);
}

}  // namespace
}  // namespace sg
