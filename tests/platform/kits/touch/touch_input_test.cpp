#include "platform/kits/touch/touch_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

/// Counts the messages the on-screen panel sends.
struct Receiver : Component {
  int shoot = 0, zoom = 0, reload = 0;
  void Shoot() { ++shoot; }
  void ZoomToggle() { ++zoom; }
  void Reload() { ++reload; }
  static void describe(ClassBuilder<Receiver>& c) {
    c.action("Shoot", &Receiver::Shoot)
        .action("ZoomToggle", &Receiver::ZoomToggle)
        .action("Reload", &Receiver::Reload);
  }
};

struct Panel {
  Game game;
  Receiver* rx = nullptr;
  TouchControls* panel = nullptr;
  Panel() {
    SceneObject& target = game.create_object("Rifle");
    rx = &target.add<Receiver>();
    panel = &game.create_object("Controls").add<TouchControls>();
    panel->Target = Handle<SceneObject>(&target);
    panel->TapFires = true;
    game.step(kFrame);  // the panel lays out its controls
  }
  Vec2 centre(const char* control) {
    for (const TouchControl& c : touch_input_of(game).controls())
      if (c.name == control) return (c.min + c.max) * 0.5f;
    ADD_FAILURE() << "no control " << control;
    return {};
  }
  /// Runs one frame with `feed` applied as its input.
  void frame(std::function<void(Input&)> feed) {
    game.input_source = [feed](Game& g) { feed(g.input()); };
    game.step(kFrame);
    game.input_source = nullptr;
  }
};

TEST(TouchInput, ControlsKeysAndButtonsSendTheirMessages) {
  Panel p;
  Vec2 fire = p.centre("fire"), zoom = p.centre("zoom"), reload = p.centre("reload");
  p.frame([&](Input& in) { in.touch_begin(0, fire); });
  p.frame([](Input&) {});  // held: no second shot
  p.frame([](Input& in) { in.touch_end(0); });
  EXPECT_EQ(p.rx->shoot, 1);
  p.frame([&](Input& in) { in.touch_begin(1, zoom), in.touch_begin(2, reload); });
  p.frame([](Input& in) { in.touch_end(1), in.touch_end(2); });
  EXPECT_EQ(p.rx->zoom, 1);
  EXPECT_EQ(p.rx->reload, 1);

  // Desktop: Space and a click fire, the right button and the wheel zoom, R reloads.
  p.frame([](Input& in) { in.press_key("Space"); });
  p.frame([](Input& in) { in.release_key("Space"), in.move_pointer({900, 500}), in.press_button(0); });
  p.frame([](Input& in) { in.release_button(0), in.press_button(1); });
  p.frame([](Input& in) { in.release_button(1), in.scroll(1), in.press_key("R"); });
  EXPECT_EQ(p.rx->shoot, 3);
  EXPECT_EQ(p.rx->zoom, 3);
  EXPECT_EQ(p.rx->reload, 2);

  // A finger elsewhere only looks: it never fires.
  p.frame([](Input& in) { in.release_key("R"), in.touch_begin(3, {800, 600}); });
  p.frame([](Input& in) { in.touch_move(3, {840, 600}); });
  EXPECT_EQ(p.rx->shoot, 3);
  EXPECT_EQ(touch_input_of(p.game).look_drag(), (Vec2{40, 0}));
}

TEST(TouchInput, AClickOnTheScreensUiIsTheUisNotAShot) {
  Panel p;
  auto& pause = p.game.create_object("PauseButton").add<Button>();
  pause.anchor_min = pause.anchor_max = {1, 1};
  pause.position = {-960, -340};
  pause.size = {200, 100};  // centred at (960, 740): above the middle of the screen
  p.frame([](Input& in) { in.move_pointer({960, 740}), in.press_button(0); });
  p.frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(pause.clicks(), 1);
  EXPECT_EQ(p.rx->shoot, 0);
  p.frame([](Input& in) { in.move_pointer({300, 800}), in.press_button(0); });  // off it: a shot
  p.frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(p.rx->shoot, 1);
}

/// A settings screen of immediate-mode buttons: one in the top left, one over the zoom control.
struct GuiScreen : Component {
  Rect over_zoom;
  int presses = 0;
  void on_gui() {
    if (gui_of(game()).button(Rect{100, 100, 400, 80}, "Calibrate")) ++presses;
    if (gui_of(game()).button(over_zoom, "Close")) ++presses;
  }
};

TEST(TouchInput, APressOnAGuiButtonIsTheButtonsNotAShotNorAControls) {
  // Pressing a settings screen's button with the mouse fired the rifle as well, and one drawn over
  // an on-screen control (a small window) worked that control too.
  Panel p;
  GuiScreen& screen = p.game.create_object("Settings").add<GuiScreen>();
  const Vec2 zoom = p.centre("zoom");
  screen.over_zoom = Rect{zoom.x - 100, 1080 - zoom.y - 20, 200, 40};  // the GUI counts from the top
  p.frame([](Input&) {});  // the buttons are drawn once before they are pressed
  const Vec2 on_button{300, 1080 - 140};
  p.frame([&](Input& in) { in.move_pointer(on_button), in.press_button(0); });
  p.frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(screen.presses, 1);
  EXPECT_EQ(p.rx->shoot, 0);
  p.frame([&](Input& in) { in.move_pointer(zoom), in.press_button(0); });
  p.frame([](Input& in) { in.release_button(0); });
  p.frame([&](Input& in) { in.touch_begin(0, zoom); });
  p.frame([](Input& in) { in.touch_end(0); });
  EXPECT_EQ(screen.presses, 3);
  EXPECT_EQ(p.rx->zoom, 0);
  EXPECT_EQ(p.rx->shoot, 0);
  // Off the buttons the press is the control's, or a shot.
  p.frame([&](Input& in) { in.touch_begin(0, zoom + Vec2{0, 50}); });
  p.frame([](Input& in) { in.touch_end(0); });
  EXPECT_EQ(p.rx->zoom, 1);
  p.frame([](Input& in) { in.move_pointer({300, 500}), in.press_button(0); });
  p.frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(p.rx->shoot, 1);
}

// A screen over the view (here a lose screen: a full-screen panel with a button in the middle)
// takes every press and key: behind it the rifle does nothing, and its own button still works.
TEST(TouchInput, AScreenOverTheViewTakesEveryPressAndKey) {
  Panel p;
  TouchInput& ti = touch_input_of(p.game);
  SceneObject& screen = p.game.create_object("LosePanel");
  auto& shade = screen.add<Image>();
  shade.anchor_min = {0, 0};
  shade.anchor_max = {1, 1};
  shade.size = {0, 0};
  auto& retry = p.game.create_object("Retry", &screen).add<Button>();
  const Vec2 fire = p.centre("fire"), aim = p.centre("aim");
  p.frame([](Input&) {});
  ASSERT_TRUE(ui_of(p.game).view_covered());

  p.frame([&](Input& in) { in.touch_begin(0, fire), in.touch_begin(1, aim), in.press_key("Space"); });
  EXPECT_FALSE(ti.control_held("fire"));
  EXPECT_FALSE(ti.button(1)) << "fine aim under the screen";
  p.frame([&](Input& in) {
    in.touch_move(0, fire + Vec2{30, 0});
    in.touch_end(1), in.release_key("Space"), in.press_key("R"), in.scroll(1), in.press_button(1);
  });
  EXPECT_EQ(ti.look_drag(), Vec2{}) << "a drag on the screen turns nothing";
  EXPECT_FALSE(ti.button(0));
  p.frame([](Input& in) { in.touch_end(0), in.release_key("R"), in.release_button(1); });
  p.frame([](Input& in) { in.move_pointer({300, 800}), in.press_button(0); });
  p.frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(p.rx->shoot, 0);
  EXPECT_EQ(p.rx->zoom, 0);
  EXPECT_EQ(p.rx->reload, 0);

  p.frame([](Input& in) { in.touch_begin(0, {960, 540}); });  // the screen's button
  p.frame([](Input& in) { in.touch_end(0); });
  EXPECT_EQ(retry.clicks(), 1);

  screen.set_active(false);  // the screen closed: the same presses reach the rifle again
  p.frame([&](Input& in) { in.touch_begin(0, fire); });
  p.frame([](Input& in) { in.touch_end(0), in.press_key("Space"); });
  EXPECT_EQ(p.rx->shoot, 2);
}

// A HUD button lying on a control takes the finger that lands on it, but covers no view: the keys
// still fire.
TEST(TouchInput, AButtonOverAControlTakesItsTouch) {
  Panel p;
  auto& hud = p.game.create_object("HudButton").add<Button>();
  hud.anchor_min = hud.anchor_max = {0, 0};
  const Vec2 fire = p.centre("fire");
  hud.position = fire;
  hud.size = {60, 60};
  p.frame([](Input&) {});
  p.frame([&](Input& in) { in.touch_begin(0, fire); });
  p.frame([](Input& in) { in.touch_end(0); });
  EXPECT_EQ(hud.clicks(), 1);
  EXPECT_EQ(p.rx->shoot, 0);
  // The same finger the frame after, on the control beside the button: a new press, the control's.
  p.frame([&](Input& in) { in.touch_begin(0, fire + Vec2{50, 50}); });
  EXPECT_EQ(p.rx->shoot, 1);
  p.frame([](Input& in) { in.touch_end(0), in.press_key("Space"); });
  EXPECT_EQ(p.rx->shoot, 2);
}

TEST(TouchInput, PressesOnControlsBelongToThem) {
  Panel p;
  TouchInput& ti = touch_input_of(p.game);
  Vec2 aim = p.centre("aim"), fire = p.centre("fire");

  // The fine-aim control is pointer button 1 while held, with its edges once each.
  p.frame([&](Input& in) { in.touch_begin(0, aim); });
  EXPECT_TRUE(ti.button(1));
  EXPECT_TRUE(ti.button_down(1));
  p.frame([&](Input& in) { in.touch_move(0, aim + Vec2{3, 3}); });
  EXPECT_TRUE(ti.button(1));
  EXPECT_FALSE(ti.button_down(1));
  EXPECT_EQ(ti.look_drag(), Vec2{});  // a drag that started on a control does not look
  p.frame([](Input& in) { in.touch_end(0); });
  EXPECT_TRUE(ti.button_up(1));
  EXPECT_FALSE(ti.button(1));

  // The mouse pressed on the fire control is not pointer button 0, and dragging from it does not look.
  p.frame([&](Input& in) { in.move_pointer(fire), in.press_button(0); });
  EXPECT_FALSE(ti.button(0));
  p.frame([&](Input& in) { in.move_pointer(fire + Vec2{20, 0}); });
  EXPECT_EQ(ti.look_drag(), Vec2{});
  p.frame([](Input& in) { in.release_button(0), in.move_pointer({500, 500}), in.press_button(0); });
  EXPECT_TRUE(ti.button_down(0));
  p.frame([](Input& in) { in.move_pointer({510, 490}); });
  EXPECT_EQ(ti.look_drag(), (Vec2{10, -10}));
}

// What fires: the fire control, Space, and where the scene wants it a tap on the view that leaves
// within the slop of where it came down. A drag only looks, whichever way it is made.
TEST(TouchInput, OnlyATapOnTheViewFiresADragOnlyLooks) {
  using Feed = std::function<void(Input&)>;
  struct Case {
    const char* name;
    bool tap_fires;
    std::vector<Feed> frames;
    int shots;
  };
  const Vec2 at{800, 600};
  auto finger = [](Vec2 p) { return [p](Input& in) { in.touch_move(0, p); }; };
  auto mouse = [](Vec2 p) { return [p](Input& in) { in.move_pointer(p), in.touch_move(0, p); }; };
  const Feed finger_down = [at](Input& in) { in.touch_begin(0, at); };
  const Feed finger_up = [](Input& in) { in.touch_end(0); };
  // The desktop's mouse is pointer button 0 and finger 0 at once.
  const Feed mouse_down = [at](Input& in) { in.move_pointer(at), in.press_button(0), in.touch_begin(0, at); };
  const Feed mouse_up = [](Input& in) { in.release_button(0), in.touch_end(0); };
  const Feed pointer_down = [at](Input& in) { in.move_pointer(at), in.press_button(0); };
  const Feed pointer_up = [](Input& in) { in.release_button(0); };
  const Case cases[] = {
      {"a finger's tap", true, {finger_down, finger_up}, 1},
      {"a finger's tap that wobbles within the slop",
       true,
       {finger_down, finger(at + Vec2{6, -5}), finger_up},
       1},
      {"a finger's drag", true, {finger_down, finger(at + Vec2{100, 0}), finger_up}, 0},
      {"a drag that comes back to where it began",
       true,
       {finger_down, finger(at + Vec2{80, 0}), finger(at), finger_up},
       0},
      {"a mouse click", true, {mouse_down, mouse_up}, 1},
      {"a mouse drag", true, {mouse_down, mouse(at + Vec2{0, 60}), mouse(at + Vec2{0, 120}), mouse_up}, 0},
      {"a click of a pointer with no finger", true, {pointer_down, pointer_up}, 1},
      {"a pointer drag with no finger",
       true,
       {pointer_down,
        [](Input& in) {
          in.move_pointer({900, 600});
        },
        pointer_up},
       0},
      {"a tap where taps do not fire", false, {finger_down, finger_up}, 0},
      {"a click where taps do not fire", false, {mouse_down, mouse_up}, 0},
      {"Space where taps do not fire", false, {[](Input& in) { in.press_key("Space"); }}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel p;
    p.panel->TapFires = c.tap_fires;
    for (const Feed& f : c.frames) p.frame(f);
    p.frame([](Input&) {});
    EXPECT_EQ(p.rx->shoot, c.shots);
  }
}

// A new press turns the view by its own movement since it came down, never by the jump from where
// the last press ended; and the desktop's mouse, which is pointer and finger at once, counts once.
TEST(TouchInput, ANewPressTurnsTheViewOnlyByItsOwnMovement) {
  struct Case {
    const char* name;
    bool pointer, finger;
  };
  for (const Case& c : {Case{"desktop mouse", true, true}, Case{"pointer only", true, false},
                        Case{"finger only", false, true}}) {
    SCOPED_TRACE(c.name);
    Panel p;
    TouchInput& ti = touch_input_of(p.game);
    Vec2 turned;
    auto frame = [&](std::function<void(Input&)> f) {
      p.frame(f);
      turned += ti.look_drag();
    };
    auto down = [&](Vec2 at) {
      return [=](Input& in) {
        if (c.pointer) in.move_pointer(at), in.press_button(0);
        if (c.finger) in.touch_begin(0, at);
      };
    };
    auto move = [&](Vec2 at) {
      return [=](Input& in) {
        if (c.pointer) in.move_pointer(at);
        if (c.finger) in.touch_move(0, at);
      };
    };
    auto up = [&](Input& in) {
      if (c.pointer) in.release_button(0);
      if (c.finger) in.touch_end(0);
    };
    frame(down({640, 400}));
    frame(move({690, 400}));
    frame(move({740, 400}));
    frame(up);
    EXPECT_EQ(turned, (Vec2{100, 0}));
    turned = {};
    frame(move({400, 200}));  // the mouse wanders off with no button held: no turn
    frame(down({400, 200}));
    frame(move({500, 200}));
    frame(up);
    EXPECT_EQ(turned, (Vec2{100, 0}));
    turned = {};
    // Released at one place and pressed at another within one frame, then dragged.
    frame(down({700, 700}));
    frame([&](Input& in) {
      up(in);
      down({300, 300})(in);
    });
    frame(move({300, 340}));
    frame(up);
    EXPECT_EQ(turned, (Vec2{0, 40}));
  }
}

// A fast finger presses and lifts between two frames: the control still counts the press, once.
TEST(TouchInput, AQuickTapOnAControlCountsOnce) {
  struct Case {
    const char* control;
    int Receiver::*count;
  };
  for (const Case& c :
       {Case{"fire", &Receiver::shoot}, Case{"zoom", &Receiver::zoom}, Case{"reload", &Receiver::reload}}) {
    for (bool mouse : {false, true}) {
      SCOPED_TRACE(std::string(c.control) + (mouse ? " by mouse" : " by finger"));
      Panel p;
      const Vec2 at = p.centre(c.control);
      p.frame([&](Input& in) {
        if (mouse) in.move_pointer(at), in.press_button(0), in.release_button(0);
        in.touch_begin(0, at), in.touch_end(0);
      });
      EXPECT_EQ((*p.rx).*c.count, 1);
      p.frame([](Input&) {});
      p.frame([](Input&) {});
      EXPECT_EQ((*p.rx).*c.count, 1) << "counted again";
      EXPECT_EQ(p.rx->shoot + p.rx->zoom + p.rx->reload, 1) << "a tap on a control is no tap on the view";
    }
  }
}

/// Closes its object (a pause screen's Resume).
struct Closer : Component {
  void Close() { object().set_active(false); }
  static void describe(ClassBuilder<Closer>& c) { c.action("Close", &Closer::Close); }
};

// A press that begins on a screen's button never reaches the rifle, even when the click closes the
// screen it was on before the panel reads the press (a quick click closes it in the same frame).
TEST(TouchInput, APressBegunOnAButtonNeverReachesTheRifle) {
  using Feed = std::function<void(Input&)>;
  struct Case {
    const char* name;
    std::vector<Feed> frames;
  };
  const Vec2 resume{960, 540};
  const Case cases[] = {
      {"quick click",
       {[=](Input& in) { in.move_pointer(resume), in.press_button(0), in.release_button(0); }}},
      {"quick mouse click", {[=](Input& in) {
         in.move_pointer(resume), in.press_button(0), in.touch_begin(0, resume);
         in.release_button(0), in.touch_end(0);
       }}},
      {"click",
       {[=](Input& in) { in.move_pointer(resume), in.press_button(0); },
        [](Input& in) { in.release_button(0); }}},
      {"quick tap", {[=](Input& in) { in.touch_begin(0, resume), in.touch_end(0); }}},
      {"tap", {[=](Input& in) { in.touch_begin(0, resume); }, [](Input& in) { in.touch_end(0); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel p;
    SceneObject& screen = p.game.create_object("PausePanel");
    auto& shade = screen.add<Image>();
    shade.anchor_min = {0, 0}, shade.anchor_max = {1, 1}, shade.size = {0, 0};
    screen.add<Closer>();
    auto& button = p.game.create_object("Resume", &screen).add<Button>();
    button.target = Handle<SceneObject>(&screen);
    button.action = "Close";
    p.frame([](Input&) {});
    for (const Feed& f : c.frames) p.frame(f);
    p.frame([](Input&) {});
    EXPECT_FALSE(screen.active_self()) << "Resume was not clicked";
    EXPECT_EQ(p.rx->shoot, 0);
    // The screen gone, the next tap on the view is the rifle's.
    p.frame([=](Input& in) { in.touch_begin(0, resume); });
    p.frame([](Input& in) { in.touch_end(0); });
    EXPECT_EQ(p.rx->shoot, 1);
  }
}

// The controls scale with the screen (a fixed 150 pixels covered the crosshair in a 640 x 360
// window), are at least 9 mm across where the density is known, and keep out of the circle about
// the reticle, shrinking for it on a screen too small for fingertip-sized controls.
TEST(TouchControls, ScaleWithTheScreenAndKeepClearOfTheReticle) {
  struct Case {
    int w, h;
    float dpi;
    float side;  // expected side, pixels (0: whatever keeps the reticle clear)
  };
  const Case cases[] = {
      {640, 360, 0, 50},                  // a third of the 1920 x 1080 layout
      {1280, 720, 0, 100},                //
      {1920, 1080, 0, 150},               //
      {1280, 720, 320, 9 * 320 / 25.4f},  // a phone's density: 9 mm is more than the scaled 100
      {2340, 1080, 400, 150},             // 9 mm is less than the scaled side
      {400, 800, 600, 0},                 // 9 mm would reach the reticle: smaller
  };
  Panel p;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.dpi) + " dpi");
    Screen& screen = screen_of(p.game);
    screen.set_resolution(c.w, c.h, false);
    screen.dpi = c.dpi;
    p.frame([](Input&) {});
    const auto& controls = touch_input_of(p.game).controls();
    ASSERT_EQ(controls.size(), 5u);
    const Vec2 centre{c.w / 2.0f, c.h / 2.0f};
    const float clear = 0.3f * static_cast<float>(std::min(c.w, c.h));
    for (const TouchControl& a : controls) {
      SCOPED_TRACE(a.name);
      const float side = a.max.x - a.min.x;
      if (c.side > 0)
        EXPECT_NEAR(side, c.side, 0.01f);
      else
        EXPECT_LT(side, 9 * c.dpi / 25.4f);
      EXPECT_TRUE(a.min.x >= 0 && a.min.y >= 0 && a.max.x <= static_cast<float>(c.w) &&
                  a.max.y <= static_cast<float>(c.h))
          << "off the screen";
      const Vec2 nearest{std::clamp(centre.x, a.min.x, a.max.x), std::clamp(centre.y, a.min.y, a.max.y)};
      EXPECT_GE((centre - nearest).length(), clear) << "reaches into the reticle's circle";
      for (const TouchControl& b : controls)
        if (&a != &b) {
          EXPECT_FALSE(a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y)
              << "overlaps " << b.name;
        }
    }
  }
}

TEST(FirstPersonRig, DragTurnsTheViewScaledByTheMultipliers) {
  Game g;
  SceneObject& player = g.create_object("Player");
  SceneObject& view = g.create_object("View", &player);
  Camera& cam = view.add<Camera>();
  Camera& gun_cam = g.create_object("GunView", &view).add<Camera>();
  FirstPersonRig& rig = player.add<FirstPersonRig>();
  rig.ViewCamera = Handle<Camera>(&cam);
  rig.GunCamera = Handle<Camera>(&gun_cam);
  rig.SensitivityX = 0.5f;
  rig.SensitivityY = 2;
  g.input_source = [](Game& game) {
    uint64_t f = game.time().frame_count;  // frames completed before this one
    if (f == 0) game.input().move_pointer({100, 100});
    if (f == 1) game.input().press_button(0);
    if (f == 2) game.input().move_pointer({200, 90});
  };
  for (int i = 0; i < 3; ++i) g.step(kFrame);
  // A pixel of the 60-degree view on the 1080-pixel screen: 2 tan(30) / 1080 radians. 100 px right
  // at half that; 10 px down at twice that looks down.
  const float k = 2 * std::tan(30 * kDeg2Rad) / 1080 * kRad2Deg;
  EXPECT_NEAR(rig.degrees_per_pixel(), k, 1e-6f);
  EXPECT_NEAR(rig.view_rotation_change().y, 50 * k, 1e-4f);
  EXPECT_NEAR(rig.view_rotation_change().x, 20 * k, 1e-4f);
  EXPECT_NEAR(player.transform().forward().x, std::sin(50 * k * kDeg2Rad), 1e-4f);
  EXPECT_LT(cam.transform().forward().y, 0.0f);
  g.step(kFrame);
  EXPECT_EQ(rig.view_rotation_change(), Vec2{});  // per frame, not accumulated

  // Pitch stops at the limit.
  rig.look({0, -100000});
  EXPECT_FLOAT_EQ(rig.look_angles().x, rig.PitchLimit);

  // A kick lifts the view at once and settles back.
  rig.look({0, 100000});
  rig.look({0, -rig.PitchLimit / (k * 2)});  // level again
  rig.set_view_kick(0.2f);
  g.step(kFrame);
  EXPECT_GT(cam.transform().forward().y, 0.0f);
  for (int i = 0; i < 120; ++i) g.step(kFrame);
  EXPECT_NEAR(rig.view_kick(), 0.0f, 1e-3f);

  rig.show_gun(false);
  EXPECT_FALSE(gun_cam.enabled());
  rig.show_gun(true);
  EXPECT_TRUE(rig.gun_shown());
}

}  // namespace
}  // namespace sg
