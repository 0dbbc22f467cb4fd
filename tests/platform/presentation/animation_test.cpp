/*
 * Drives clip players and animators through fixed frame steps and checks what they leave behind:
 * clip times, blend weights, child transforms, current states and IK goals. Clips are built in
 * code or parsed from JSON text, attached to an object in a Game, and advanced only by `step`, so
 * every expected value follows from the seconds stepped. The parser is also tested alone, down to
 * the line and column of each error. An animator receives its controller after it was added, so
 * those tests disable and enable it again before they rely on its default state.
 */
#include "platform/presentation/animation.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/game.hpp"
#include "support/configure.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {
namespace {

using sg::testkit::kRoundFrame;

// Makes a clip without curves. It moves nothing, but it has a length and a wrap mode, which is
// enough for tests about timing.
AnimClip clip(const char* name, float length, AnimClip::Wrap wrap = AnimClip::Wrap::Once) {
  AnimClip c;
  c.name = name;
  c.length = length;
  c.wrap = wrap;
  return c;
}

// A player with three clips and a child for "Bolt" to move. The member order matters: `o` is
// created from `g` and `p` from `o`, so each must be declared after the one it needs.
struct Rig {
  Game g;
  SceneObject& o = g.create_object("gun");
  ClipPlayer& p = o.add<ClipPlayer>();
  Rig() {
    // No test here sets up a camera, so without this flag time would pass but the curves would not
    // move the child.
    p.animate_off_screen = true;
    AnimClip bolt = clip("Bolt", 1.0f);
    // Slides from 0 to -2 along Z in one second, so z is -2 times the clip's time. The path is the
    // name of the child created below.
    bolt.curves.push_back({"Slide", AnimCurve::Property::Position, {{0, {0, 0, 0}}, {1, {0, 0, -2}}}});
    p.add_clip(bolt);
    p.add_clip(clip("Idle", 2.0f, AnimClip::Wrap::Loop));
    p.add_clip(clip("Reload", 0.5f));
    g.create_object("Slide", &o);
  }
  void run(float seconds) {
    // Rounding to whole frames matters: a quotient just under a whole number would lose a frame if
    // it were truncated.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kRoundFrame)); i < n; ++i) g.step(kRoundFrame);
  }
};

TEST(ClipPlayer, NormalizedTimeAndTheEndOfAOnceClip) {
  Rig r;
  ASSERT_TRUE(r.p.play("Bolt"));
  // An unknown name is refused and doesn't disturb the clip already playing, as the times below
  // show.
  EXPECT_FALSE(r.p.play("Nope"));
  r.run(0.5f);
  EXPECT_NEAR(r.p.state("Bolt")->normalized_time(), 0.5f, 1e-4f);
  EXPECT_NEAR(r.o.transform().find("Slide")->local_position().z, -1, 1e-4f);
  // This makes 1.1 s in all, past the clip's length of 1.
  r.run(0.6f);
  EXPECT_FALSE(r.p.is_playing("Bolt"));
  EXPECT_FALSE(r.p.is_playing());
  EXPECT_FLOAT_EQ(r.p.state("Bolt")->normalized_time(), 1);  // holds at the end until restarted
  EXPECT_NEAR(r.o.transform().find("Slide")->local_position().z, -2, 1e-4f);  // last key reached
  // The name stays after the clip has ended, so it can't be used to tell whether something is
  // still playing.
  EXPECT_EQ(r.p.current_clip(), "Bolt");
}

TEST(ClipPlayer, CrossFadeBlendsThenStopsTheOthers) {
  Rig r;
  r.p.play("Idle");
  r.run(0.4f);
  ASSERT_TRUE(r.p.cross_fade("Bolt", 0.5f));
  EXPECT_EQ(r.p.current_clip(), "Bolt");
  r.run(0.24f);
  // 0.24 s into a fade of 0.5 s is 0.48; the outgoing clip holds the remaining 0.52.
  EXPECT_NEAR(r.p.state("Bolt")->weight, 0.48f, 1e-3f);
  EXPECT_NEAR(r.p.state("Idle")->weight, 0.52f, 1e-3f);
  EXPECT_TRUE(r.p.is_playing("Idle"));
  r.run(0.3f);
  EXPECT_FALSE(r.p.is_playing("Idle"));
  EXPECT_FLOAT_EQ(r.p.state("Idle")->time, 0);  // faded out: rewound
  EXPECT_FLOAT_EQ(r.p.state("Bolt")->weight, 1);
  // Cross-fading to a clip that ran to its end starts it again from the beginning.
  r.run(1.0f);
  ASSERT_FALSE(r.p.is_playing("Bolt"));
  r.p.cross_fade("Bolt", 0.5f);
  r.g.step(kRoundFrame);
  // Bolt is 1 s long, so after one step its normalized time equals the frame length. Had it not
  // been restarted it would still be 1.
  EXPECT_NEAR(r.p.state("Bolt")->normalized_time(), kRoundFrame, 1e-5f);
}

TEST(ClipPlayer, QueueLoopAndOffScreen) {
  Rig r;
  r.p.play("Reload");
  r.p.play_queued("Idle");
  r.run(0.3f);
  EXPECT_TRUE(r.p.is_playing("Reload"));
  EXPECT_FALSE(r.p.is_playing("Idle"));
  // 0.6 s in all is past Reload's 0.5 s, so the queued clip has taken over.
  r.run(0.3f);
  EXPECT_TRUE(r.p.is_playing("Idle"));
  r.run(3.0f);
  EXPECT_TRUE(r.p.is_playing("Idle"));  // a loop keeps playing; its normalized time keeps growing
  // About 3.1 s of a 2 s loop is roughly 1.55; a time wrapped back into 0 to 1 could not pass.
  EXPECT_GT(r.p.state("Idle")->normalized_time(), 1.4f);

  // Not seen by any camera and not asked to animate off screen: time runs, the pose does not move.
  r.p.animate_off_screen = false;
  r.p.play("Bolt");
  r.run(0.5f);
  EXPECT_NEAR(r.p.state("Bolt")->normalized_time(), 0.5f, 1e-4f);
  // Bolt plays here for the first time in this rig, so 0 means that the child was never moved.
  EXPECT_FLOAT_EQ(r.o.transform().find("Slide")->local_position().z, 0);
  r.p.stop();
  EXPECT_FALSE(r.p.is_playing());
}

TEST(AnimSet, ParsesClipsStatesAndReportsErrors) {
  std::string err;
  auto ok = parse_anim_set(R"({"clips": [{"name": "Bolt", "length": 1.2, "curves": [
        {"path": "Slide", "property": "rotation", "keys": [[0, 0, 0, 0], [1.2, 0, 90, 0]]}]}],
      "states": [{"name": "Idle", "loop": true}, {"name": "Hit", "length": 0.5, "next": "Idle", "clip": "Bolt"}],
      "transitions": [{"to": "Hit", "trigger": "Hurt"}]})",
                           "anim/a.json", err);
  ASSERT_TRUE(ok) << err;
  // The text names no default, and the first state listed is used.
  EXPECT_EQ(ok->default_state, "Idle");
  // Halfway between the keys at 0 and 1.2 s, the turn from 0 to 90 degrees is at 45.
  EXPECT_NEAR(ok->clip("Bolt")->curves[0].sample(0.6f).y, 45, 1e-4f);
  // Each fault is reported where it stands in the file.
  const std::pair<const char*, const char*> bad[] = {
      {"[1]", "anim/b.json:1:1: expected an animation set"},
      {R"({"clips": [{"name": "A", "length": -1}]})",
       "1:36: clip \"A\": \"length\": expected a positive number of seconds, got the number -1"},
      {R"({"clips": [{"name": "A", "curves": [{"keys": [[1, 0, 0, 0], [0, 0, 0, 0]]}]}]})",
       "1:61: clip \"A\": curve keys must be in time order"},
      {R"({"clips": [{"name": "A", "curves": [{"keys": [[0, 1e39, 0, 0]]}]}]})",
       "1:51: clip \"A\": a key holds finite numbers, got the number 1e+39"},
      {R"({"clips": [{"name": "A", "lenght": 2}]})",
       "1:36: clip \"A\": unknown key \"lenght\" of a clip (did you mean length?)"},
      {R"({"states": [{"name": "A", "next": "B"}]})", "1:35: state \"A\": next state \"B\" is not defined"},
      {R"({"states": [{"name": "A", "loop": "yes"}]})",
       "1:35: state \"A\": \"loop\": expected true or false, got the string \"yes\""},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "1:37: state \"A\" is given twice"},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})",
       "1:45: transitions[0]: give either \"trigger\" or \"int\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "int": "n", "equals": 1.5}]})",
       "1:79: transitions[0]: \"equals\": expected a whole number, got the number 1.5"},
      {R"({"clips": []},)", "anim/b.json:1:14: bad JSON"},
  };
  for (auto [text, needle] : bad) {
    // Cleared so that a message left by the previous case can't satisfy this one.
    err.clear();
    EXPECT_FALSE(parse_anim_set(text, "anim/b.json", err)) << text;
    EXPECT_NE(err.find(needle), std::string::npos) << err;
  }
}

TEST(AnimSet, ABrokenFileIsNotLoadedAndTheLogSaysWhereItBroke) {
  testkit::TempGame dir("anim_broken");
  // The faulty value is the 1 after "wrap", the 30th character of the third line, which is where
  // the 3:30 in the expected message comes from. Changing the layout of this text moves that
  // position.
  dir.write("assets/anim/broken.json", "{\n  \"clips\": [\n    {\"name\": \"Bolt\", \"wrap\": 1}\n  ]\n}\n");
  Game::Options options;
  options.game_dir = dir.dir;
  Game g(options);
  EXPECT_EQ(assets_of(g).anim("anim/broken.json"), nullptr);
  ASSERT_EQ(g.log().lines().size(), 1u);
  std::string file = (dir.dir / "assets/anim/broken.json").string();
  EXPECT_EQ(g.log().lines()[0], "Asset anim \"anim/broken.json\" not loaded: " + file +
                                    ":3:30: clip \"Bolt\": \"wrap\": expected one of \"once\", \"loop\", "
                                    "\"clamp\", got the number 1");
}

struct HandAim : Component, IkPassHandler {
  Vec3 target{1, 2, 3};
  float weight = 0.5f;
  // Looks up the animator on its own object at each call, so both components must sit on the same
  // object.
  void on_animator_ik(int) override {
    Animator* a = get<Animator>();
    a->set_ik_position_weight(IkGoal::RightHand, weight);
    a->set_ik_position(IkGoal::RightHand, target);
    a->set_ik_hint_position_weight(IkHint::RightElbow, 0.25f);
    a->set_ik_hint_position(IkHint::RightElbow, {0, 1, 0});
  }
};

TEST(Animator, AStatesClipPosesTheChildrenAndHoldsItsEnd) {
  Game g;
  SceneObject& o = g.create_object("hud");
  SceneObject& banner = g.create_object("Banner", &o);
  banner.transform().set_local_scale({0, 0, 1});
  Animator& a = o.add<Animator>();
  std::string err;
  auto set = parse_anim_set(
      R"({"clips": [{"name": "grow", "length": 1, "wrap": "clamp", "curves": [
            {"path": "Banner", "property": "scale", "keys": [[0, 0, 0, 1], [0.5, 1, 1, 1], [1, 0, 0, 1]]},
            {"path": "Banner", "property": "position", "keys": [[0, 0, -40, 0], [0.5, 0, 0, 0]]}]}],
          "states": [{"name": "Idle", "loop": true}, {"name": "stbtp", "length": 1, "clip": "grow"}],
          "default": "Idle"})",
      "hud.json", err);
  ASSERT_TRUE(set) << err;
  a.controller = AnimSetRef(set, "hud.json");
  // The controller was assigned after the component had been added; enabling it again makes it
  // enter the default state.
  a.set_enabled(false);
  a.set_enabled(true);
  g.step(0.25f);
  EXPECT_EQ(banner.transform().local_scale().x, 0);  // the default state has no clip
  a.play("stbtp");
  g.step(0.5f);
  // 0.5 s is exactly the middle key, where the banner has its full size and has risen from -40 to
  // 0.
  EXPECT_NEAR(banner.transform().local_scale().x, 1, 1e-5f);
  EXPECT_NEAR(banner.transform().local_position().y, 0, 1e-5f);
  // This reaches 1.25 s. The clip clamps at its last key and the state names no next one, so the
  // scale stays at 0.
  g.step(0.75f);
  EXPECT_NEAR(banner.transform().local_scale().y, 0, 1e-5f);  // held at its end: shrunk away
}

TEST(Animator, StatesParametersAndTheIkPass) {
  Game g;
  SceneObject& o = g.create_object("hud");
  Animator& a = o.add<Animator>();
  auto set = std::make_shared<AnimSet>();
  std::string err;
  set = parse_anim_set(
      R"({"states": [{"name": "Idle", "loop": true}, {"name": "stbtp", "length": 0.5, "next": "Idle"},
      {"name": "Idle2", "loop": true}],
      "transitions": [{"to": "stbtp", "trigger": "Score"}, {"from": "Idle", "to": "Idle2", "int": "Idle", "equals": 2}]})",
      "hud.json", err);
  ASSERT_TRUE(set) << err;
  a.controller = AnimSetRef(set, "hud.json");
  a.set_enabled(false);
  a.set_enabled(true);  // enters the default state
  EXPECT_EQ(a.current_state(), "Idle");

  a.speed = 2;
  a.play("stbtp");
  g.step(0.1f);
  // 0.1 s at speed 2 is 0.2 s of a state 0.5 s long, hence 0.4.
  EXPECT_NEAR(a.normalized_time(), 0.4f, 1e-4f);
  g.step(0.2f);
  EXPECT_EQ(a.current_state(), "Idle");  // 0.5 s at speed 2 took 0.25 s, then "next"

  // This transition has no "from", and the trigger alone is enough to fire it.
  a.set_trigger("Score");
  g.step(0.01f);
  EXPECT_EQ(a.current_state(), "stbtp");
  EXPECT_FALSE(a.trigger("Score"));  // consumed

  a.play("Idle");
  // Here "Idle" names an integer parameter as well as a state, and the two are kept apart. The
  // transition fires only from state Idle and only at the value 2.
  a.set_integer("Idle", 2);
  g.step(0.01f);
  EXPECT_EQ(a.current_state(), "Idle2");
  EXPECT_EQ(a.get_integer("Idle"), 2);

  a.play("missing");
  // An unknown name leaves the current state alone and is only logged.
  EXPECT_EQ(a.current_state(), "Idle2");
  EXPECT_NE(g.log().lines().back().find("no state \"missing\""), std::string::npos);

  HandAim& h = o.add<HandAim>();
  g.step(0.01f);
  EXPECT_EQ(a.goal(IkGoal::RightHand).position, (Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(a.goal(IkGoal::RightHand).position_weight, 0.5f);
  EXPECT_FLOAT_EQ(a.hint(IkHint::RightElbow).weight, 0.25f);
  // Goals that no handler has written keep a weight of 0.
  EXPECT_FLOAT_EQ(a.goal(IkGoal::LeftHand).position_weight, 0);
  h.set_enabled(false);
  // The count shows that the pass itself still runs without an enabled handler, and the goal keeps
  // what was last written. Only disabling the animator stops the passes.
  int passes = a.ik_passes();
  h.target = {9, 9, 9};
  g.step(0.01f);
  EXPECT_EQ(a.ik_passes(), passes + 1);
  EXPECT_EQ(a.goal(IkGoal::RightHand).position, (Vec3{1, 2, 3}));  // a disabled handler is not called
  a.set_enabled(false);
  g.step(0.01f);
  EXPECT_EQ(a.ik_passes(), passes + 1);
}

}  // namespace
}  // namespace sg
