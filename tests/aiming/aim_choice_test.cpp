/*
 * Switches a player rig between touch look and gyroscope aimers and checks the effect on the pose,
 * the aimer component, the log, the screen and the stored settings. Each test builds its own
 * stage, supplies input through the game's input source and steps frames before it reads results,
 * because a changed mode takes effect as frames run. Setting Mode before the first frame acts as
 * the scene's configured choice, while SetMode and NextFeel stand for changes made by the player.
 * The panel tests find controls by their text in the GUI draw list and act on them with simulated
 * keys and taps.
 */
#include "aiming/aim_choice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "aiming/attitude_aimers.hpp"
#include "aiming/rate_aimers.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/store/store.hpp"
#include "support/bullet_time_stage.hpp"

namespace sg {
namespace {

using testing::BulletTimeStage;
using testing::kFrame;

/// A rig (touch look, an aimer choice before it) on a stage with an action camera; the phone turns
/// at `rate` while `turning`.
struct Range {
  // Declared first because the members below are created inside this stage's game, and members are
  // initialized in the order they are declared.
  BulletTimeStage s;
  SceneObject& player = s.game.create_object("Player");
  AimerChoice& choice = player.add<AimerChoice>();
  FirstPersonRig& rig = player.add<FirstPersonRig>();
  bool turning = true;
  Range() {
    choice.Rig = &rig;
    s.game.input().set_has_gyroscope(true);
    // Captures `this`, so a Range must stay where it was built. A test that sets its own
    // input_source replaces this gyroscope feed.
    s.game.input_source = [this](Game& g) {
      g.input().gyro().rotation_rate_unbiased = turning ? Vec3{0, 0.5f, 0} : Vec3{};
    };
  }
  Quat pose() const { return player.transform().rotation(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) s.game.step(kFrame);
  }
};

TEST(AimerChoice, TheActionCameraSwitchesTheConfiguredAimerOffAndBackOn) {
  // The camera is given the aimer itself, or the choice that put it there (as the range does).
  for (bool through_choice : {false, true}) {
    SCOPED_TRACE(through_choice);
    Range r;
    r.choice.Mode = static_cast<int>(AimMode::Rate);
    r.frames(2);
    Component* aimer = r.choice.aimer();
    ASSERT_NE(aimer, nullptr);
    EXPECT_EQ(aimer->class_info().name, "Gyr_Aim");
    Component& configured = through_choice ? static_cast<Component&>(r.choice) : *aimer;
    r.s.cam->gyroControl = KindRef<Component>(Handle<Component>(&configured));
    r.s.cam->StartAction(1);
    r.frames(1);
    EXPECT_FALSE(aimer->enabled());
    // Taken once the aimer is off; the 30 frames that follow are about half of the one-second
    // action, so the camera still holds the view when the poses are compared.
    Quat held = r.pose();
    r.frames(30);
    EXPECT_EQ(r.pose(), held) << "the phone turns, the view does not";
    // Carries the clock past the end of the action, after which both the aimer and the component
    // given to the camera must be enabled again.
    r.s.seconds(1);
    EXPECT_FALSE(r.s.cam->inAction);
    EXPECT_TRUE(aimer->enabled());
    EXPECT_TRUE(configured.enabled());
    r.frames(5);
    EXPECT_GT(angle(r.pose(), held), 0.5f) << "turning again";
  }
}

TEST(AimerChoice, PutsTheChosenAimerOnTheRigAndGivesTouchLookBackItsPose) {
  Range r;
  r.choice.Mode = static_cast<int>(AimMode::Attitude);
  r.frames(2);
  ASSERT_NE(r.choice.aimer(), nullptr);
  EXPECT_EQ(r.choice.aimerClass, "Gyro_8");
  EXPECT_FALSE(r.rig.TouchLook);
  r.choice.SetMode(static_cast<int>(AimMode::Rate));
  // Long enough both to swap the aimers and to turn the player by more than a degree, so the yaw
  // kept below can be told from a reset to zero.
  r.frames(20);
  EXPECT_EQ(r.choice.aimerClass, "Gyr_Aim");
  EXPECT_EQ(r.player.get<CalibratedAttitude<"Gyro_8">>(), nullptr) << "the old aimer is gone";
  float yaw = r.player.transform().euler_angles().y;
  EXPECT_GT(std::fabs(yaw), 1);
  r.choice.SetMode(static_cast<int>(AimMode::Touch));
  r.frames(2);
  EXPECT_EQ(r.choice.aimer(), nullptr);
  EXPECT_TRUE(r.rig.TouchLook);
  EXPECT_NEAR(r.player.transform().euler_angles().y, yaw, 0.5f)
      << "touch look starts where the gyroscope left it";
  // The choice is the player's now: a new game on the same store starts with it.
  EXPECT_EQ(aim_settings_of(r.s.game).mode(AimMode::Rate), AimMode::Touch);
}

TEST(AimerChoice, BadChoicesFallBackToTouchLookWithALine) {
  Range r;
  r.choice.Mode = 7;
  // With no rate aimer listed, asking for the rate mode further down has nothing to put on the
  // rig.
  r.choice.RateAimers.clear();
  r.frames(1);
  EXPECT_EQ(r.choice.current, static_cast<int>(AimMode::Touch));
  r.choice.SetMode(static_cast<int>(AimMode::Rate));
  r.frames(1);
  EXPECT_EQ(r.choice.aimer(), nullptr);
  EXPECT_TRUE(r.rig.TouchLook);
  // The log is read without another frame, so an invalid mode must be reported within this call.
  r.choice.SetMode(-3);
  std::vector<std::string> lines;
  for (const std::string& l : r.s.game.log().lines())
    if (l.starts_with("AimerChoice")) lines.push_back(l);
  // One line for each bad choice, in the order they were made. This has to be an ASSERT because
  // the checks below index the list.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("Mode 7"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("no gyroscope (rate) aimer listed"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("no aimer -3"), std::string::npos) << lines[2];
}

TEST(AimerChoice, TheFeelStepsThroughTheListAndAnAimersParentsLeaveWithIt) {
  Range r;
  r.choice.Mode = static_cast<int>(AimMode::Attitude);
  // Three feels in a known order, so two NextFeel calls walk from the first to the last without
  // wrapping round.
  r.choice.AttitudeAimers = {{"Gyro_8"}, {"GyroControl_1"}, {"gyrosyke"}};
  r.frames(2);
  EXPECT_EQ(r.choice.aimerClass, "Gyro_8");
  r.choice.NextFeel();
  r.frames(2);
  EXPECT_EQ(r.choice.aimerClass, "GyroControl_1");
  EXPECT_NE(r.player.transform().parent(), nullptr) << "the mapper holds the player in its container";
  r.choice.NextFeel();
  r.frames(2);
  EXPECT_EQ(r.choice.aimerClass, "gyrosyke");
  // The container belongs to the aimer that made it; if it stayed behind, the player would remain
  // parented to it after the change.
  EXPECT_EQ(r.s.game.find("Camera Container"), nullptr) << "the old container went with its mapper";
  r.choice.SetMode(static_cast<int>(AimMode::Touch));
  r.frames(2);
  EXPECT_EQ(r.player.transform().parent(), nullptr) << "back under its own parent";
  EXPECT_TRUE(r.rig.TouchLook);
  EXPECT_EQ(aim_settings_of(r.s.game).aimer_class(AimMode::Attitude), "gyrosyke") << "kept for next time";
}

TEST(AimerChoice, EveryGyroscopeAimerHasAFeelOfItsOwn) {
  std::vector<std::string> feels;
  // A generic lambda, so one body can read the name from the rows of every table, whatever their
  // row type.
  auto add = [&](const auto& table) {
    for (const auto& row : table) feels.emplace_back(aimer_feel(row.name));
  };
  add(kCalibratedAttitudes), add(kAttitudeMaps), add(kRateAimers), add(kOffsetAimers);
  feels.emplace_back(aimer_feel("TurretRotation"));
  for (const std::string& f : feels) EXPECT_FALSE(f.empty());
  // Sorting puts equal texts side by side, which is the only place adjacent_find looks for
  // duplicates.
  std::sort(feels.begin(), feels.end());
  EXPECT_EQ(std::adjacent_find(feels.begin(), feels.end()), feels.end()) << "two aimers feel alike by name";
  // An unknown name gives an empty text, so the check for empty texts above catches an aimer that
  // has no feel.
  EXPECT_EQ(aimer_feel("Gun_2"), "");
}

TEST(AimSettingsPanel, OpensOnItsKeyAndCalibratesFromItsButton) {
  Range r;
  auto& panel = r.s.game.create_object("Settings").add<AimSettingsPanel>();
  panel.Choice = &r.choice;
  // Reads the texts from the current draw list, so a frame must be stepped before each call to see
  // a change.
  auto buttons = [&] {
    std::vector<std::string> out;
    for (const GuiDraw& d : gui_of(r.s.game).draw_list())
      if (d.kind == GuiDraw::Kind::Button) out.push_back(d.text);
    return out;
  };
  r.frames(1);
  EXPECT_TRUE(buttons().empty());
  r.s.game.input_source = [](Game& g) { g.input().press_key("Tab"); };
  r.frames(1);
  r.s.game.input_source = nullptr;
  auto shown = buttons();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Calibrate");
  EXPECT_EQ(shown[1], "Aimer: touch look");
  uint32_t before = aim_settings_of(r.s.game).calibrations();
  panel.Calibrate();  // what the button and a pause screen's button call
  EXPECT_EQ(aim_settings_of(r.s.game).calibrations(), before + 1);
}

// The screen's look speed is a slider (tap, drag or the arrow keys) and invert a toggle; both reach
// the rig's look and the store.
TEST(AimSettingsPanel, TheLookSpeedSliderAndTheInvertToggleSetTheDragLook) {
  Range r;
  auto& panel = r.s.game.create_object("Settings").add<AimSettingsPanel>();
  panel.Choice = &r.choice;
  panel.Open = true;
  r.frames(1);
  // A missing button records a failure but does not stop the test; the caller then goes on with an
  // empty rectangle.
  auto find = [&](std::string_view prefix) {
    for (const GuiDraw& d : gui_of(r.s.game).draw_list())
      if (d.kind == GuiDraw::Kind::Button && d.text.starts_with(prefix)) return d.rect;
    ADD_FAILURE() << "no " << prefix;
    return Rect{};
  };
  auto tap = [&](Vec2 gui_point) {
    const float h = static_cast<float>(screen_of(r.s.game).height);
    r.s.game.input_source = [=](Game& g) {
      // GUI points count y down from the top and the pointer counts it up from the bottom, hence
      // the flip: on a screen 1080 high, y = 100 becomes 980. Press and release fall in the same
      // frame, which makes it a tap and not a drag.
      g.input().move_pointer({gui_point.x, h - gui_point.y}), g.input().press_button(0),
          g.input().release_button(0);
    };
    r.frames(1);
    r.s.game.input_source = nullptr;
    // Draws the panel once more with the new value, so a later find() sees the current labels.
    r.frames(1);
  };
  const Rect track = find("Drag look speed: 1.00");
  // The middle of the track must give the mean of the smallest and largest sensitivity.
  tap({track.x + track.width * 0.5f, track.y + track.height * 0.5f});
  LookSettings& look = look_settings_of(r.s.game);
  const float half = (kMinLookSensitivity + kMaxLookSensitivity) / 2;
  EXPECT_NEAR(look.sensitivity(), half, 1e-4f);
  r.s.game.input_source = [](Game& g) { g.input().press_key("Right"); };
  r.frames(1);
  r.s.game.input_source = nullptr;
  EXPECT_NEAR(look.sensitivity(), half + kLookSensitivityStep, 1e-4f);
  EXPECT_NEAR(r.s.game.store().get_float(kLookSensitivityKey), half + kLookSensitivityStep, 1e-4f);
  // Half the view is 30 degrees, so one of 1080 pixels at the centre spans 2 * tan(30°) / 1080 =
  // 0.00107 radians, about 0.061 degrees. The rig must turn by that times the sensitivity.
  const float pixel = 2 * std::tan(30 * kDeg2Rad) / 1080 * kRad2Deg;  // of the 60-degree view
  EXPECT_NEAR(r.rig.degrees_per_pixel(), look.sensitivity() * pixel, 1e-6f);

  const Rect invert = find("Invert drag look: off");
  tap({invert.x + 10, invert.y + 10});
  EXPECT_TRUE(look.inverted());
  EXPECT_EQ(r.s.game.store().get_int(kLookInvertKey), 1);
  // The rectangle is not needed; the call is there for the failure it records if the label did not
  // change.
  find("Invert drag look: on");
}

// A change of the aiming mode is said on screen for a while; the scene's first choice is not.
TEST(AimerChoice, AChangedModeShowsOnScreen) {
  Range r;
  auto shown = [&] {
    for (const GuiDraw& d : gui_of(r.s.game).draw_list())
      if (d.text.starts_with("Aiming: ")) return d.text;
    return std::string();
  };
  r.frames(1);
  EXPECT_EQ(shown(), "");
  // The range starts in mode 0, so beginning with 1 and ending with 0 makes every entry a real
  // change.
  const std::pair<int, const char*> modes[] = {
      {1, "Aiming: gyroscope (attitude)"}, {2, "Aiming: gyroscope (rate)"}, {0, "Aiming: touch look"}};
  for (auto [mode, text] : modes) {
    r.choice.SetMode(mode);
    r.frames(1);
    EXPECT_EQ(shown(), text);
  }
  // Turns the display time into frames at 60 a second, with two more to be past the end: 3 s would
  // be 182 frames.
  r.frames(static_cast<int>(kModeShownSeconds * 60) + 2);
  EXPECT_EQ(shown(), "") << "gone after a while";
  r.choice.SetMode(0);  // no change: nothing to say
  r.frames(1);
  EXPECT_EQ(shown(), "");
}

}  // namespace
}  // namespace sg
