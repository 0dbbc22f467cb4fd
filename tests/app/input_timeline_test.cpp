/*
 * Feeds short JSON timelines to a small game and checks what their events do to it frame by frame.
 * A text is parsed, the timeline is attached to the game, and only then is the game stepped, so
 * that an event for frame 1 finds its frame. Calls and on-screen controls end in a probe component
 * whose lines share the game's log with the timeline's own complaints, so one list shows both what
 * ran and what was refused, in order. Pointer, touch and gyroscope events are read back from the
 * game's input and buttons instead.
 */
#include "app/input_timeline.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "support/recorder.hpp"

namespace sg {

/// Writes every action it is called with to the game's log.
struct TimelineProbe : Component {
  void say(const std::string& s) { game().log().log(object().name() + ": " + s); }
  void Ping() { say("Ping"); }
  void Note(std::string s) { say("Note " + s); }
  void Count(int i) { say("Count " + std::to_string(i)); }
  void Scale(float f) { say("Scale " + std::to_string(f)); }
  void Aim(Vec2 v) { say("Aim " + std::to_string(v.x) + " " + std::to_string(v.y)); }
  void Push(Vec3 v) {
    say("Push " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z));
  }
  // A null argument arrives as a null pointer and is a valid pick; an object is logged by its full
  // path, Rig/Hidden, and not by its name alone.
  void Pick(SceneObject* o) { say("Pick " + (o ? o->path() : std::string("nobody"))); }
  void Shoot() { say("Shoot"); }
  void ZoomToggle() { say("ZoomToggle"); }
  static void describe(ClassBuilder<TimelineProbe>& c) {
    // A timeline finds an action by these strings, and the method's parameter decides which "arg"
    // is accepted: Count takes -3 but refuses 1.5. Shoot and ZoomToggle are what the fire and zoom
    // controls reach.
    c.action("Ping", &TimelineProbe::Ping)
        .action("Note", &TimelineProbe::Note)
        .action("Count", &TimelineProbe::Count)
        .action("Scale", &TimelineProbe::Scale)
        .action("Aim", &TimelineProbe::Aim)
        .action("Push", &TimelineProbe::Push)
        .action("Pick", &TimelineProbe::Pick)
        .action("Shoot", &TimelineProbe::Shoot)
        .action("ZoomToggle", &TimelineProbe::ZoomToggle);
  }
};
SG_COMPONENT(TimelineProbe);

namespace {

using testkit::kFrame;

InputTimeline parse(const std::string& text) {
  std::string error;
  auto t = InputTimeline::parse(text, "t.json", error);
  // Expected and not asserted, as a fatal gtest assertion cannot stand in a function that returns
  // a value. The empty timeline returned on failure lets the test go on to its own checks.
  EXPECT_TRUE(t) << error;
  return t ? *t : InputTimeline();
}

/// A game with a probe on "Rig/Arm" (active) and "Rig/Hidden" (inactive).
struct TimelineGame {
  Game game;
  SceneObject& rig = game.create_object("Rig");
  SceneObject& arm = game.create_object("Arm", &rig);
  SceneObject& hidden = game.create_object("Hidden", &rig);
  TimelineGame() {
    install_presentation(game);
    arm.add<TimelineProbe>();
    hidden.add<TimelineProbe>();
    // Switched off before the first frame, so its lines in the log prove that a call does not need
    // an active object.
    hidden.set_active(false);
  }
  /// Runs `frames` frames of `timeline` and returns the log.
  std::vector<std::string> run(const InputTimeline& timeline, int frames) {
    // Attached before the first step, or events of frame 1 would come too late. A timeline passed
    // straight from parse() lives until the whole call of run() ends, so it outlasts the steps.
    timeline.attach(game);
    for (int i = 0; i < frames; ++i) game.step(kFrame);
    return game.log().lines();
  }
};

TEST(InputTimeline, AGyroEventWithoutAttitudeTurnsThePhoneInRealTime) {
  TimelineGame t;
  // At a quarter speed a turn measured in game time would reach about 7 degrees instead of about
  // 29, far outside the tolerance.
  t.game.time().time_scale = 0.25f;  // the phone turns in real time all the same
  // The first event fixes a known starting attitude. A rate holds until the next event changes it,
  // so the phone turns in frames 2 to 31, and frames 32 to 40 must add nothing.
  t.run(parse(R"({"events": [
    {"frame": 1, "gyro": {"attitude": [0, 0, 0, 1], "rate": [0, 0, 0]}},
    {"frame": 2, "gyro": {"rate": [0, 1, 0]}},
    {"frame": 32, "gyro": {"rate": [0, 0, 0]}}]})"),
        40);
  const Gyroscope& g = t.game.input().gyro();
  // 30 frames at 1 rad/s about the phone's y axis; the rate is 0 after, and so is the turn.
  EXPECT_NEAR(angle(g.attitude, Quat::euler(0, 30 * kFrame * kRad2Deg, 0)), 0, 0.05f);
  EXPECT_EQ(g.rotation_rate_unbiased, Vec3{});
  EXPECT_TRUE(t.game.input().has_gyroscope());
}

TEST(InputTimeline, CallsReachObjectsActiveOrNotWithEveryKindOfArgument) {
  TimelineGame t;
  // Frame 1 holds eight calls that must work, naming their objects by path (Rig/Arm) or by name
  // alone (Arm). Frame 2 holds eight that must fail, each for a reason of its own.
  auto log = t.run(parse(R"({"events": [
    {"frame": 1, "call": {"object": "Rig/Arm", "class": "TimelineProbe", "action": "Ping"}},
    {"frame": 1, "call": {"object": "Rig/Hidden", "class": "TimelineProbe", "action": "Note", "arg": "asleep"}},
    {"frame": 1, "call": {"object": "Hidden", "class": "TimelineProbe", "action": "Count", "arg": -3}},
    {"frame": 1, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Scale", "arg": 0.5}},
    {"frame": 1, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Aim", "arg": [2, -1.5]}},
    {"frame": 1, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Push", "arg": [1, 2, 3]}},
    {"frame": 1, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Pick", "arg": "Rig/Hidden"}},
    {"frame": 1, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Pick", "arg": null}},
    {"frame": 2, "call": {"object": "Nobody", "class": "TimelineProbe", "action": "Ping"}},
    {"frame": 2, "call": {"object": "Rig", "class": "TimelineProbe", "action": "Ping"}},
    {"frame": 2, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Fly"}},
    {"frame": 2, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Aim", "arg": [1, 2, 3]}},
    {"frame": 2, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Push", "arg": "up"}},
    {"frame": 2, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Count", "arg": 1.5}},
    {"frame": 2, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Pick", "arg": "Gone"}},
    {"frame": 2, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Ping", "arg": 1}}]})"),
                   2);
  // One line for each event, in the order of the file: a refused call does not stop the calls
  // after it in the same frame.
  const std::vector<std::string> expected = {
      "Arm: Ping",
      "Hidden: Note asleep",
      "Hidden: Count -3",
      "Arm: Scale 0.500000",
      "Arm: Aim 2.000000 -1.500000",
      "Arm: Push 1.000000 2.000000 3.000000",
      "Arm: Pick Rig/Hidden",
      "Arm: Pick nobody",
      "input: no object \"Nobody\" for the call of TimelineProbe.Ping",
      "input: object \"Rig\" has no TimelineProbe for the call of Ping",
      "input: TimelineProbe has no action \"Fly\"",
      "input: TimelineProbe.Aim on \"Arm\" takes a 2-vector [x, y], the timeline gave the list [1, 2, 3]",
      "input: TimelineProbe.Push on \"Arm\" takes a 3-vector [x, y, z], the timeline gave the string \"up\"",
      "input: TimelineProbe.Count on \"Arm\" takes an int, the timeline gave the number 1.5",
      "input: TimelineProbe.Pick on \"Arm\" takes an object's path, the timeline gave the string \"Gone\"",
      "input: TimelineProbe.Ping on \"Arm\" takes no argument, the timeline gave the number 1"};
  EXPECT_EQ(log, expected);
}

TEST(InputTimeline, EventsFireInTheirFrameInFileOrderWhateverTheirOrderInTheFile) {
  // Frame and time events interleave; each frame takes what is due, in the order of the file.
  TimelineGame t;
  std::ostringstream echo;
  auto note = [](const char* when, const char* text) {
    return std::string("{") + when +
           R"(, "call": {"object": "Arm", "class": "TimelineProbe", "action": "Note", "arg": ")" + text +
           "\"}}";
  };
  // With frames of about 0.017 s, time 0.001 is due in frame 1 and time 0.02 in frame 2. Frame 1
  // therefore takes e and f, frame 2 takes b and c, and frame 3 takes a and d, though a stands
  // first in the text.
  std::string text = "{\"events\": [" + note("\"frame\": 3", "a") + "," + note("\"time\": 0.02", "b") + "," +
                     note("\"frame\": 2", "c") + "," + note("\"frame\": 3", "d") + "," +
                     note("\"time\": 0.001", "e") + "," + note("\"frame\": 1", "f") + "]}";
  InputTimeline timeline = parse(text);
  timeline.attach(t.game, &echo);
  for (int i = 0; i < 3; ++i) t.game.step(kFrame);
  EXPECT_EQ(t.game.log().lines(), (std::vector<std::string>{"Arm: Note e", "Arm: Note f", "Arm: Note b",
                                                            "Arm: Note c", "Arm: Note a", "Arm: Note d"}));
  // A time event fires in the first frame that reaches its time: asked for at 0.02 s, b is echoed
  // at 0.033 s. The echo stays out of the game's log.
  EXPECT_NE(
      echo.str().find("[frame 2, 0.033 s] input: call TimelineProbe.Note on \"Arm\" with the string \"b\"\n"),
      std::string::npos)
      << echo.str();
}

TEST(InputTimeline, SetsTheTimeScaleAndPressesOnScreenControlsByName) {
  TimelineGame t;
  SceneObject& panel = t.game.create_object("Controls");
  panel.add<TouchControls>().Target = Handle<SceneObject>(&t.arm);
  // A press holds until its release: fire goes down in frame 2, is refused in frame 3, comes up in
  // frame 4 and can be pressed again in frame 5. A release that works logs nothing.
  auto log = t.run(parse(R"({"events": [
    {"frame": 1, "press": "fire"},
    {"frame": 2, "press": "fire"},
    {"frame": 3, "press": "fire"},
    {"frame": 4, "release": "fire"},
    {"frame": 4, "release": "zoom"},
    {"frame": 5, "press": "zoom"},
    {"frame": 5, "press": "fire"},
    {"frame": 6, "press": "trigger"},
    {"frame": 6, "time_scale": 0.25}]})"),
                   10);
  const std::vector<std::string> expected = {
      // The panel lays out its controls in its first frame: before that there is nothing to press.
      "input: no on-screen control \"fire\" to press (the scene shows none)",
      "Arm: Shoot",
      "input: the control \"fire\" is already pressed",
      "input: the control \"zoom\" is not pressed, so it cannot be released",
      "Arm: Shoot",
      "Arm: ZoomToggle",  // two fingers at once, on two controls
      "input: no on-screen control \"trigger\" to press (there are fire, zoom, reload, aim, hold)"};
  EXPECT_EQ(log, expected);
  // Frames 1-6 ran at full speed; the scale set at the start of frame 6 counts from frame 7.
  EXPECT_NEAR(t.game.time().time, (6 + 4 * 0.25) * kFrame, 1e-6);
  EXPECT_FLOAT_EQ(t.game.time().time_scale, 0.25f);
}

// A scripted click lands on the same button on every screen: pointer and touch positions are the
// UI's reference pixels, placed as the UI places its elements (and a drag, which moves the world by
// screen pixels, turns the view the same on any screen).
TEST(InputTimeline, PointerAndTouchPositionsAreTheUisReferencePixels) {
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{1024, 768}}) {
    TimelineGame t;
    screen_of(t.game).set_resolution(w, h, false);
    Button& pause = t.game.create_object("Pause").add<Button>();  // the levels' corner button
    // Anchored to the top right corner, the button is centred at 1920 - 90 = 1830 and 1080 - 110 =
    // 970 on the reference screen, where the timeline points first.
    pause.anchor_min = pause.anchor_max = {1, 1};
    pause.position = {-90, -110}, pause.size = {160, 60};
    Button& resume = t.game.create_object("Resume").add<Button>();  // a screen's centred button
    // Measured from the middle of the screen: 1920 / 2 = 960 and 1080 / 2 + 170 = 710, the
    // timeline's second point.
    resume.position = {0, 170}, resume.size = {300, 70};
    // Each click takes three frames, to move, press and release. The touch is never ended, so it
    // is still there to read after the last step.
    t.run(parse(R"({"events": [{"frame": 1, "pointer": [1830, 970]}, {"frame": 2, "button_down": 0},
                               {"frame": 3, "button_up": 0}, {"frame": 4, "pointer": [960, 710]},
                               {"frame": 5, "button_down": 0}, {"frame": 6, "button_up": 0},
                               {"frame": 7, "touch_begin": {"id": 0, "pos": [100, 50]}}]})"),
          8);
    EXPECT_EQ(resume.clicks(), 1) << w << "x" << h;
    // Cross-multiplied to compare the shapes in whole numbers: 1280 * 1080 and 720 * 1920 are both
    // 1382400, while 1024 * 1080 is less than 768 * 1920.
    if (w * 1080 == h * 1920) {
      EXPECT_EQ(pause.clicks(), 1) << w << "x" << h;  // exact on the same shape
    }
    ASSERT_EQ(t.game.input().touches().size(), 1u);
    EXPECT_EQ(t.game.input().touches()[0].position, InputTimeline::ui_point(t.game, {100, 50}));
  }
}

TEST(InputTimeline, RefusesEventsItCannotApply) {
  struct Case {
    const char* event;
    const char* error;
  };
  // The first case also checks the position: after the 12 characters that open the list, the value
  // "Spcae" starts at column 38, so the error points at the value and not at the event.
  const Case cases[] = {
      {R"({"frame": 1, "key_down": "Spcae"})",
       "t.json:1:38: key_down: unknown key name \"Spcae\" (did you mean Space?)"},
      {R"({"frame": 1, "key_up": "space"})", "key_up: unknown key name \"space\" (did you mean Space?)"},
      {R"({"frame": 1, "time_scale": -1})",
       "time_scale: expected a number from 0 (time stands still) to 100"},
      {R"({"frame": 1, "time_scale": 1000})", "time_scale: expected a number from 0"},
      {R"({"frame": 1, "time_scale": "fast"})", "time_scale: expected a number from 0"},
      {R"({"frame": 1, "press": ""})", "press (a control's name): expected a non-empty string"},
      {R"({"frame": 1, "release": 3})", "release (a control's name): expected a non-empty string"},
      {R"({"frame": 1, "call": {"object": "A", "class": "B", "action": "C", "arg": [1, 2, 3, 4]}})",
       "call: \"arg\" expects a number, a string (text or an object's path), [x, y], [x, y, z] or null"},
      {R"({"frame": 1, "call": {"object": "A", "class": "B", "action": "C", "arg": true}})",
       "call: \"arg\" expects"},
      {R"({"frame": 1, "press": "fire", "time_scale": 1})", "an event needs exactly one of key_down,"},
      // A number no float holds is named, with why.
      {R"({"frame": 1, "pointer": [1e39, 5]})",
       "pointer: expected [x, y] in pixels (1e+39 is beyond a float's range, +-3.40282e+38), got the list "
       "[1e+39, 5]"},
      {R"({"frame": 1, "gyro": {"rate": [0, -1e39, 0]}})",
       "gyro: \"rate\" expects radians per second [x, y, z] (-1e+39 is beyond a float's range"},
      {R"({"frame": 1, "gyro": {"attitude": [0, 0, 0, 1e39]}})", "got the list [0, 0, 0, 1e+39]"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto t = InputTimeline::parse(std::string("{\"events\": [") + c.event + "]}", "t.json", error);
    EXPECT_FALSE(t) << c.event;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.event << "\n" << error;
  }
}

}  // namespace
}  // namespace sg
