#include "core/gun_2.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

// A binary fraction, so that sums of frames are exact and "exactly FireRate later" means exactly.
using sg::testkit::kExactFrame;

// Only the name and length are filled in: the tests need clips that can be found by name and take
// a known time, not ones that move anything.
AnimClip clip(const char* name, float length) {
  AnimClip c;
  c.name = name;
  c.length = length;
  return c;
}

/// A rig with a view camera, a gun-view camera and a rifle carrying its clip player and sound source.
struct Rifle {
  // The game owns the scene objects, so the raw pointers below hold only while it lives. `view`
  // stays null without a camera, and `rig` stays null without a rig.
  Game game;
  SceneObject* player = nullptr;
  SceneObject* model = nullptr;
  Camera* view = nullptr;
  Gun_2* gun = nullptr;
  FirstPersonRig* rig = nullptr;
  std::shared_ptr<Template> bullet = std::make_shared<Template>();

  explicit Rifle(std::function<void(Gun_2&)> setup = {}, bool with_rig = true, bool with_player = true,
                 bool with_camera = true) {
    bullet->root.name = "Round";
    player = &game.create_object("Player");
    SceneObject& view_obj = game.create_object("View", player);
    if (with_camera) view = &view_obj.add<Camera>();
    SceneObject& gun_view = game.create_object("GunView", &view_obj);
    Camera& gun_cam = gun_view.add<Camera>();
    if (with_rig) {
      rig = &player->add<FirstPersonRig>();
      rig->ViewCamera = Handle<Camera>(view);
      rig->GunCamera = Handle<Camera>(&gun_cam);
    }
    Template t;
    t.root.name = "Rifle";
    if (with_player) {
      t.root.with<ClipPlayer>([](ClipPlayer& p) {
        for (auto& c : {clip("Idle", 1), clip("Shoot", 0.5f), clip("Reload", 2), clip("Bolt", 1)})
          p.add_clip(c);
      });
    }
    t.root.with<AudioSource>([](AudioSource&) {});
    t.root.with<Gun_2>([&](Gun_2& g) {
      g.Bullets = bullet;
      g.ZoomFOVLists = {40, 20, 10};
      g.SoundGunFire = assets_of(game).ref<AudioClip>("builtin:shot");
      if (setup) setup(g);
    });
    // The gun view sits at the origin, so this world position is also the model's rest place.
    model = &game.spawn(t, {0.2f, -0.2f, 0.5f}, {}, &gun_view);
    gun = model->get<Gun_2>();
    gun->NormalCamera = Handle<Camera>(view);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kExactFrame);
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kExactFrame))); }
};

TEST(Gun2, StateMachine) {
  // The states seen here are 0 ready, 1 cooling, 2 bolting and 3 reload requested. A fresh rifle
  // has 1 cartridge in the chamber, 30 in the magazine and 90 in reserve.
  struct Expect {
    int state, ammo_in, clip, pack;
  };
  struct Case {
    const char* what;
    std::function<void(Gun_2&)> setup;
    const char* action;  // called after the first frame
    float then_seconds;
    Expect after;
  };
  // The count is captured by value because the returned setup outlives this call.
  auto semi = [](int clip_n) { return [clip_n](Gun_2& g) { g.SemiAuto = true, g.Clip = clip_n; }; };
  // The bolt draws its cartridge as it starts, so a refilled magazine is already one short while
  // bolting. With a reserve of 20, all 20 go in and 19 remain, leaving nothing in reserve. With
  // 75, a magazine of 30 is paid for, which leaves 45 in reserve and 29 in the magazine. Where
  // ammunition is infinite, the reserve stays at 90.
  const Case cases[] = {
      {"a bolt-action shot empties the chamber and cools", {}, "Shoot", 0, {1, 0, 30, 90}},
      {"still cooling just before the cool-down ends", {}, "Shoot", 0.75f, {1, 0, 30, 90}},
      {"after the cool-down the bolt draws a cartridge", {}, "Shoot", 0.85f, {2, 0, 29, 90}},
      {"the bolt past 0.9 chambers it", {}, "Shoot", 0.8f + 0.95f, {0, 1, 29, 90}},
      {"reload drops chamber and magazine", {}, "Reload", 0, {3, 0, 0, 90}},
      {"reload refills, then the bolt chambers", {}, "Reload", 0.1f + 1.7f + 1.0f, {0, 1, 29, 90}},
      // Asked again every other frame: 64 frames later it is back at "reload requested".
      {"reload without reserve and no infinite ammunition gets nowhere",
       [](Gun_2& g) { g.InfinityAmmo = false, g.AmmoPack = 0; },
       "Reload",
       1,
       {3, 0, 0, 0}},
      {"a short reserve fills part of the magazine",
       [](Gun_2& g) { g.InfinityAmmo = false, g.AmmoPack = 20; },
       "Reload",
       1.8f,
       {2, 0, 19, 0}},
      {"a full reserve pays for a whole magazine",
       [](Gun_2& g) { g.InfinityAmmo = false, g.AmmoPack = 75; },
       "Reload",
       1.8f,
       {2, 0, 29, 45}},
      {"semi-automatic keeps the chamber full", semi(30), "Shoot", 0, {0, 1, 29, 90}},
      {"semi-automatic on the last cartridge asks for a reload", semi(1), "Shoot", 0, {3, 1, 0, 90}},
      {"an unknown state does nothing", [](Gun_2& g) { g.gunState = 7; }, "Shoot", 1, {7, 1, 30, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rifle r(c.setup);
    r.frames(20);  // past the first FireRate
    // Any action other than "Shoot" means a reload.
    if (std::string(c.action) == "Shoot")
      r.gun->Shoot();
    else
      r.gun->Reload();
    // Zero seconds runs no frame, so those cases see the state exactly as the call left it.
    r.seconds(c.then_seconds);
    Expect got{r.gun->gunState, r.gun->AmmoIn, r.gun->Clip, r.gun->AmmoPack};
    EXPECT_EQ(got.state, c.after.state);
    EXPECT_EQ(got.ammo_in, c.after.ammo_in);
    EXPECT_EQ(got.clip, c.after.clip);
    EXPECT_EQ(got.pack, c.after.pack);
  }
}

TEST(Gun2, SemiAutoEmptyMagazineShowsTheNoAmmoSign) {
  Rifle r([](Gun_2& g) { g.SemiAuto = true, g.Clip = 1; });
  SceneObject& sign = r.game.create_object("NoAmmo");
  // Hidden first, so that only the shot can show it. No frame runs between the shot and the check:
  // the sign must appear within the call.
  sign.set_active(false);
  r.gun->EnibnoAmmo = Handle<SceneObject>(&sign);
  r.frames(20);
  r.gun->Shoot();
  EXPECT_TRUE(sign.active_self());
}

TEST(Gun2, FireRateIsStrict) {
  Rifle r([](Gun_2& g) { g.SemiAuto = true, g.FireRate = 0.25f; });
  r.frames(20);
  // Counts every untagged object, the rig's own included, so only the difference from `before`
  // tells the number of rounds.
  auto shots = [&] { return r.game.find_all_with_tag("Untagged").size(); };
  size_t before = shots();
  r.gun->Shoot();
  EXPECT_EQ(shots(), before + 1);
  // FireRate is 0.25 s, or 16 frames. The calls 8 and 16 frames after the shot are refused and the
  // one after 17 goes through, which also shows that a refused call does not restart the wait.
  r.frames(8);  // 0.125 s later
  r.gun->Shoot();
  r.frames(8);  // exactly FireRate after the shot
  r.gun->Shoot();
  EXPECT_EQ(shots(), before + 1);
  r.frames(1);
  r.gun->Shoot();
  EXPECT_EQ(shots(), before + 2);
}

TEST(Gun2, SpreadStaysWithinItsHalfOpenRange) {
  // A magazine of 10000 outlasts the 300 shots without a reload. Even with a FireRate of 0, time
  // must move on between shots, hence the frame before each one.
  Rifle r([](Gun_2& g) { g.SemiAuto = true, g.FireRate = 0, g.Clip = 10000, g.Spread = 2; });
  r.frames(1);
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    r.frames(1);
    r.gun->Shoot();
  }
  for (SceneObject* o : r.game.find_all_with_tag("Untagged")) {
    if (o->name() != "Round") continue;
    Vec3 f = o->transform().forward();
    // x / z is rx / (1000 + rz); rounding recovers rx since |rz| <= 2.
    seen.insert(static_cast<int>(std::lround(1000 * f.x / f.z)));
    seen.insert(static_cast<int>(std::lround(1000 * f.y / f.z)));
  }
  // A Spread of 2 gives whole numbers from -2 up to but not including 2. With two draws from each
  // round, all four values are practically certain to turn up.
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));

  // With Spread left at its default, the round must leave along the view camera's own direction.
  Rifle straight([](Gun_2& g) { g.SemiAuto = true; });
  straight.frames(20);
  straight.gun->Shoot();
  SceneObject* round = straight.game.find("Round");
  ASSERT_NE(round, nullptr);
  EXPECT_NEAR(angle(round->transform().forward(), straight.view->transform().forward()), 0.0f, 1e-3f);
}

TEST(Gun2, ZoomStepsAndEasesPerFrame) {
  Rifle r;
  r.frames(1);
  std::vector<std::pair<bool, int>> steps;
  for (int i = 0; i < 4; ++i) {
    r.gun->ZoomToggle();
    steps.emplace_back(r.gun->Zooming, r.gun->IndexZoom);
  }
  // The first toggle goes straight to index 1, the 20 degree entry. The third runs past the end of
  // the list, which switches zoom off and returns the index to 0. The fourth leaves the rifle
  // zoomed, as the checks below need.
  EXPECT_EQ(steps, (std::vector<std::pair<bool, int>>{{true, 1}, {true, 2}, {false, 0}, {true, 1}}));

  // The index stays within the list at both ends: a step up from 2 remains at 2, and a delta of 0
  // leaves it at 0.
  r.gun->IndexZoom = 2;
  r.gun->ZoomDelta(1);
  EXPECT_EQ(r.gun->IndexZoom, 2);
  r.gun->IndexZoom = 0;
  r.gun->ZoomDelta(0);
  EXPECT_EQ(r.gun->IndexZoom, 0);

  // At 10 degrees: sensitivity 0.16 x MouseSensitive, and a tenth of the gap closed each frame.
  r.gun->IndexZoom = 2;
  float fov = r.view->field_of_view;
  r.frames(1);
  EXPECT_NEAR(r.gun->MouseSensitiveZoom, 0.16f, 1e-6f);
  // The step depends on the frame count, not on the time passed: from 60 degrees it would go to
  // 55, then to 50.5.
  EXPECT_NEAR(r.view->field_of_view, fov + (10 - fov) / 10, 1e-4f);
  fov = r.view->field_of_view;
  r.frames(1);  // the rig gets the multiplier the frame before worked out
  EXPECT_NEAR(r.rig->SensitivityX, 0.16f, 1e-6f);
  EXPECT_NEAR(r.view->field_of_view, fov + (10 - fov) / 10, 1e-4f);
  EXPECT_FALSE(r.rig->gun_shown());  // hidden while zoomed
  // Leaving the zoom has no such delay: one frame is enough to show the gun again and put the
  // sensitivity back to 1.
  r.gun->Zoom();
  r.frames(1);
  EXPECT_TRUE(r.rig->gun_shown());
  EXPECT_FLOAT_EQ(r.rig->SensitivityY, 1.0f);
}

TEST(Gun2, SoundPitchFollowsSlowMotionDownToHalf) {
  Rifle r;
  // The pitch is the time scale but never below 0.5, so a scale of 0.2 still plays at 0.5.
  for (auto [scale, pitch] : {std::pair{0.2f, 0.5f}, {0.7f, 0.7f}, {1.0f, 1.0f}}) {
    r.game.time().time_scale = scale;
    r.frames(1);
    EXPECT_FLOAT_EQ(r.model->get<AudioSource>()->pitch, pitch);
  }
}

TEST(Gun2, GuiDrawsCrosshairOrScope) {
  Rifle r([](Gun_2& g) {
    // The textures are fetched through the gun's own game, since `r` is still under construction
    // when this runs.
    g.CrosshairImg = assets_of(g.game()).ref<Texture>("builtin:crosshair");
    g.CrosshairZoom = assets_of(g.game()).ref<Texture>("builtin:scope");
  });
  Screen& s = screen_of(r.game);
  r.frames(1);
  Gui& gui = gui_of(r.game);
  ASSERT_EQ(gui.draw_list().size(), 1u);
  const GuiDraw& cross = gui.draw_list()[0];
  EXPECT_FLOAT_EQ(cross.tint.a, 0.8f);
  EXPECT_FLOAT_EQ(cross.rect.x + cross.rect.width / 2, s.width / 2.0f);
  // The crosshair's 0.8 alpha must not stay behind in the GUI colour, or later drawing would be
  // tinted too.
  EXPECT_EQ(gui.color, Color::white());

  r.gun->ZoomToggle();
  r.frames(1);
  ASSERT_EQ(gui.draw_list().size(), 1u);
  const GuiDraw& scope = gui.draw_list()[0];
  // The width follows the screen's height, so a wider window does not stretch the scope: at a
  // height of 600 it is 1080 wide.
  EXPECT_FLOAT_EQ(scope.rect.width, 1.8f * s.height);
  EXPECT_FLOAT_EQ(scope.rect.y, s.height * 0.5f - scope.rect.height * 0.5f);
  EXPECT_EQ(gui.skin().label.font_size, 24);
  EXPECT_EQ(gui.skin().label.text_color, (Color{0, 0, 0, 1}));

  // The pass draws while the view camera is enabled, whether or not its own object is active.
  SceneObject& parked = r.game.create_object("Parked");
  Camera& other = parked.add<Camera>();
  parked.set_active(false);
  r.gun->NormalCamera = Handle<Camera>(&other);
  r.frames(1);
  EXPECT_EQ(gui.draw_list().size(), 1u);
  other.set_enabled(false);
  r.frames(1);
  EXPECT_TRUE(gui.draw_list().empty());
}

TEST(Gun2, ModelRisesBackIntoPlaceAfterSetActive) {
  Rifle r;
  Vec3 rest = r.gun->positionTemp;
  r.frames(1);
  r.gun->SetActive(true);
  // SetActive drops the model one unit below its rest place at once, before any frame. From a rest
  // height of -0.2 it goes to -1.2, then eases up and settles 0.03 above the rest, at -0.17.
  EXPECT_NEAR(r.model->transform().local_position().y, rest.y - 1, 1e-5f);
  r.seconds(4);
  EXPECT_NEAR(r.model->transform().local_position().y, rest.y + 0.03f, 1e-3f);
}

TEST(Gun2, MissingPartsAreReportedAndTheGameGoesOn) {
  // Keeps the rig but leaves out the clip player and the view camera. The empty zoom list makes
  // the toggle below run with no entry to pick.
  Rifle r([](Gun_2& g) { g.ZoomFOVLists.clear(); }, true, false, false);
  r.frames(20);
  r.gun->Shoot();
  r.gun->ZoomToggle();
  r.frames(5);
  std::string all;
  for (auto& line : r.game.log().lines()) all += line + "\n";
  EXPECT_NE(all.find("Player/View/GunView/Rifle"), std::string::npos) << all;
  EXPECT_NE(all.find("no view camera"), std::string::npos) << all;
  EXPECT_NE(all.find("no animation player"), std::string::npos) << all;
  EXPECT_EQ(all.find("zoom list"), std::string::npos) << "an empty zoom list is allowed:\n" << all;
  EXPECT_EQ(r.game.find("Round"), nullptr);  // no camera: nothing to fire from
}

// Without its "Bolt" or "Reload" clip the rifle finishes that step at once: it neither stays bolting
// nor flips between ready and reload requested, and the missing clip is logged once.
TEST(Gun2, AMissingClipFinishesItsStepWithoutTheAnimation) {
  struct Case {
    const char* what;
    std::function<void(Gun_2&)> setup;
    const char* action;
    const char* missing;
    int clip_after;  // magazine once the rifle is ready with a chambered cartridge again
  };
  const Case cases[] = {
      {"no bolt clip", [](Gun_2& g) { g.BoltPose = "Cycle"; }, "Shoot", "Cycle", 29},
      {"no reload clip", [](Gun_2& g) { g.ReloadPose = "Refill"; }, "Reload", "Refill", 29},
      {"no reload clip, reserve drawn on",
       [](Gun_2& g) { g.ReloadPose = "Refill", g.InfinityAmmo = false, g.AmmoPack = 7; }, "Reload", "Refill",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rifle r(c.setup);
    int changes = 0;
    r.game.shared<RifleEvents>().state_changed.add([&](const Gun_2&, int, int) { ++changes; });
    r.frames(20);
    if (std::string(c.action) == "Shoot")
      r.gun->Shoot();
    else
      r.gun->Reload();
    r.seconds(3);
    EXPECT_EQ(r.gun->gunState, kGunReady);
    EXPECT_EQ(r.gun->AmmoIn, 1);
    EXPECT_EQ(r.gun->Clip, c.clip_after);
    EXPECT_LE(changes, 6) << "the rifle loops through its states";
    int lines = 0;
    for (auto& line : r.game.log().lines()) lines += line.find(c.missing) != std::string::npos;
    EXPECT_EQ(lines, 1);
  }
}

TEST(Gun2, OffsetAdjustRefusesWhatIsNotFinite) {
  Rifle r([](Gun_2& g) { g.SemiAuto = true, g.FireRate = 0; });
  r.frames(20);
  for (const char* adj : {"nan 0", "0 inf", "-inf 1", "nan nan", "3e38 0"}) {
    SCOPED_TRACE(adj);
    // A valid adjustment first makes the offset non-zero, so a refusal that reset it to zero would
    // not pass as unchanged.
    r.model->send_message("OffsetAdjust", std::string("1.5 -2"));
    Vec2 before = r.gun->Offset;
    r.model->send_message("OffsetAdjust", std::string(adj));
    if (std::string(adj) == "3e38 0") {  // finite, and so is the sum; twice is past the float range
      r.model->send_message("OffsetAdjust", std::string(adj));
      before.x += 3e38f;
    }
    EXPECT_EQ(r.gun->Offset, before);
  }
  r.gun->OffsetAdjust(Vec2{std::nanf(""), 0});
  // Offset.x is about 3e38 by now, and the round must still get a finite direction from it.
  r.gun->Shoot();
  SceneObject* round = r.game.find("Round");
  ASSERT_NE(round, nullptr);
  Vec3 f = round->transform().forward();
  EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
  size_t refused = 0;
  for (auto& line : r.game.log().lines()) refused += line.find("OffsetAdjust refuses") != std::string::npos;
  // Four of the strings are refused outright, "3e38 0" is refused the second time, and the direct
  // call with a NaN makes six.
  EXPECT_EQ(refused, 6u);
}

// Configured ints at the ends of their range: every action and a few seconds of frames run without
// a signed overflow (the sanitizer build stops on one), and the rifle stays within its rules.
TEST(Gun2, ExtremeIntegersNeitherOverflowNorStall) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  using Field = int Gun_2::*;
  const std::pair<const char*, Field> fields[] = {
      {"IndexZoom", &Gun_2::IndexZoom}, {"Spread", &Gun_2::Spread},     {"BulletNum", &Gun_2::BulletNum},
      {"Clip", &Gun_2::Clip},           {"ClipSize", &Gun_2::ClipSize}, {"AmmoIn", &Gun_2::AmmoIn},
      {"AmmoPack", &Gun_2::AmmoPack},   {"gunState", &Gun_2::gunState}};
  for (const auto& [name, member] : fields) {
    const Field field = member;  // a lambda below captures it
    // The ends catch a step or a negation that leaves the int range, their neighbours catch one
    // that gets there a little later, and -1 is the plain negative case.
    for (int value : {kMin, kMin + 1, -1, kMax - 1, kMax}) {
      for (bool semi : {false, true}) {
        SCOPED_TRACE(std::string(name) + " = " + std::to_string(value) + (semi ? ", semi-automatic" : ""));
        Rifle r([&](Gun_2& g) {
          g.*field = value;
          g.SemiAuto = semi, g.InfinityAmmo = false, g.FireRate = 0;
        });
        r.frames(2);
        for (int round = 0; round < 3; ++round) {
          r.gun->ZoomDelta(-1);
          // The index is written again before each zoom call that should start from the extreme
          // value, because the call before it may have moved it.
          r.gun->IndexZoom = field == &Gun_2::IndexZoom ? value : r.gun->IndexZoom;
          r.gun->ZoomDelta(1);
          r.gun->ZoomToggle();
          r.gun->Shoot();
          r.frames(3);
          r.gun->Reload();
          r.seconds(1);
          r.gun->IndexZoom = field == &Gun_2::IndexZoom ? value : r.gun->IndexZoom;
        }
        EXPECT_LE(r.gun->AmmoIn, 1);
        // The last line of the round has just written the index, so a negative test value may
        // still stand there. For the other fields it must not be below 0.
        EXPECT_GE(r.gun->IndexZoom, field == &Gun_2::IndexZoom ? std::min(value, 0) : 0);
        size_t rounds = 0;
        for (SceneObject* o : r.game.find_all_with_tag("Untagged")) {
          if (o->name() != "Round") continue;
          ++rounds;
          Vec3 f = o->transform().forward();
          EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
        }
        // Three rounds with one Shoot each give at most three shots, so the limit holds even when
        // BulletNum is the largest int.
        EXPECT_LE(rounds, 3u * 1000u) << "a shot spawns at most 1000 bullets";
      }
    }
  }
}

/// Drags a finger by `by` screen pixels across the view, in one frame, and lifts it.
Vec2 look_drag(Rifle& r, Vec2 by) {
  const Screen& s = screen_of(r.game);
  const Vec2 at{static_cast<float>(s.width) * 0.3f, static_cast<float>(s.height) * 0.5f};
  Camera& cam = *r.view;
  const Vec3 mark = cam.transform().position() + cam.transform().forward() * 40;  // a board 40 m out
  const Vec3 before = cam.world_to_screen(mark);
  for (auto feed : std::initializer_list<std::function<void(Input&)>>{
           [&](Input& in) { in.touch_begin(0, at); }, [&](Input& in) { in.touch_move(0, at + by); },
           [](Input& in) { in.touch_end(0); }}) {
    r.game.input_source = [&](Game& g) { feed(g.input()); };
    r.frames(1);
  }
  r.game.input_source = nullptr;
  const Vec3 after = cam.world_to_screen(mark);
  return {after.x - before.x, after.y - before.y};
}

// A look drag moves the world about one screen pixel per pixel of drag, unzoomed and at every zoom
// step, in a small window as in a large one (it slid 3.5 pixels per pixel, too twitchy to hold the
// reticle on a board): the view turns the other way from the world, so the world moves against the
// finger.
TEST(Gun2, ALookDragMovesTheWorldAboutAPixelPerPixelAtEveryZoomStep) {
  struct Size {
    int w, h;
  };
  for (Size size : {Size{640, 360}, Size{1280, 720}, Size{1920, 1080}}) {
    for (int zoom = 0; zoom <= 3; ++zoom) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " zoom step " +
                   std::to_string(zoom));
      Rifle r([](Gun_2& g) { g.ZoomFOVLists = {30, 15, 7.5f}; });
      screen_of(r.game).set_resolution(size.w, size.h, false);
      r.frames(1);
      for (int i = 0; i < zoom; ++i) r.gun->ZoomToggle();
      r.frames(90);  // the field of view settles
      const float d = static_cast<float>(size.h) * 0.05f;
      const Vec2 moved = look_drag(r, {d, d / 2});
      EXPECT_NEAR(-moved.x / d, 1, 0.1f);
      EXPECT_NEAR(-moved.y / (d / 2), 1, 0.1f);
    }
  }
}

// The player's look sensitivity multiplies the turn and invert turns the vertical look over; both
// are kept in the store, and a value out of range reads as the nearest sound one.
TEST(Gun2, TheLookSensitivityAndInvertSettingsShapeTheDragAndAreKept) {
  Rifle r;
  screen_of(r.game).set_resolution(1280, 720, false);
  r.frames(30);
  LookSettings& look = look_settings_of(r.game);
  EXPECT_FLOAT_EQ(look.sensitivity(), 1);
  look.set_sensitivity(2);
  look.set_inverted(true);
  const Vec2 moved = look_drag(r, {20, 20});
  EXPECT_NEAR(-moved.x, 40, 4);
  EXPECT_NEAR(moved.y, 40, 4) << "inverted: dragging up looks down, the world rises";
  EXPECT_FLOAT_EQ(r.game.store().get_float(kLookSensitivityKey), 2);
  EXPECT_EQ(r.game.store().get_int(kLookInvertKey), 1);

  look.set_sensitivity(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(look.sensitivity(), 2);
  look.set_sensitivity(100);
  EXPECT_FLOAT_EQ(look.sensitivity(), kMaxLookSensitivity);
  r.game.store().set_float(kLookSensitivityKey, -3);
  EXPECT_FLOAT_EQ(LookSettings(r.game).sensitivity(), kMinLookSensitivity);
}

}  // namespace
}  // namespace sg
