#include "app/cli.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/json.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

const std::filesystem::path& kGame = sg::testkit::kShippedGame;

struct Result {
  int code;
  std::string out, err;
};

// The two streams are kept apart so that a test can demand a message on the error stream alone. No
// process is started, so run_cli has to return its exit code here even for bad options and help.
Result cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = run_cli(args, out, err);
  return {code, out.str(), err.str()};
}

/// A scratch folder for one test, removed afterwards.
struct Scratch {
  std::filesystem::path dir;
  explicit Scratch(const std::string& name) {
    // The process id keeps test programs running side by side out of each other's folders. Within
    // one process the name alone tells folders apart, so two live objects need different names, as
    // "timeline" and "misses" have in TimelineProblems.
    dir = std::filesystem::temp_directory_path() / ("sg_cli_" + name + "_" + std::to_string(::getpid()));
    // Clears what an interrupted earlier run with the same process id may have left, so that old
    // files never mix with this test's.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string write(const std::string& rel, const std::string& text) const {
    // An ofstream does not create folders, so those of a path such as "scenes/A.json" are made
    // first. The stream on the next line is a temporary that closes at the end of its statement,
    // so the file is complete before its path is handed to a command.
    std::filesystem::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << text;
    return (dir / rel).string();
  }
  // A file that cannot be opened reads as an empty string and raises no error, so comparing two
  // reads proves something only together with a check of the content.
  std::string read(const std::string& rel) const {
    std::ifstream in(dir / rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

/// A small game of the tests' own: a range with a logging probe, a target and a beacon that spin,
/// and a timeline that presses, clicks and calls actions.
struct ProbeGame : Scratch {
  explicit ProbeGame(const std::string& name) : Scratch(name) {
    // A layer's number is its place in this list counted from 0: "Default" is 0, seven unnamed
    // places follow, "Bullet" is 8 and "Target" is 9. The dump test looks for that 9.
    write("manifest.json", R"({"scenes": ["Probe"], "start": "Probe",
      "layers": {"names": ["Default", "", "", "", "", "", "", "", "Bullet", "Target"]}})");
    // Both Range and Player carry a LogProbe, but Player has LogClicks off, so one click gives one
    // line, from Range. The Beacon's speed of -30 is what the timeline later turns into 30.
    write("scenes/Probe.json", R"({"objects": [
      {"name": "Range",
       "components": [{"class": "LogProbe", "fields": {"Message": "Probe range ready", "WatchKey": "Space"}}],
       "children": [{"name": "Target", "tag": "Enemy", "layer": "Target", "position": [0, 1, 25],
                     "components": [{"class": "Spinner", "fields": {"DegreesPerSecond": 45}}]}]},
      {"name": "Player", "tag": "Player", "position": [0, 1.6, 0],
       "components": [{"class": "LogProbe", "fields": {"WatchKey": "", "LogClicks": false}}]},
      {"name": "Beacon", "position": [5, 0, 10],
       "components": [{"class": "Spinner", "fields": {"Axis": [0, 0, 1], "DegreesPerSecond": -30}}]}]})");
    // Events may be placed by frame or by time. At the default step of 1/60 s the pointer move at
    // 0.5 s falls at frame 30, ahead of the press at frame 40, so the click is logged at 960,540.
    write("input/probe.json", R"({"events": [
      {"frame": 10, "key_down": "Space"}, {"frame": 12, "key_up": "Space"},
      {"time": 0.5, "pointer": [960, 540]}, {"frame": 40, "button_down": 0}, {"frame": 41, "button_up": 0},
      {"frame": 50, "call": {"object": "Player", "class": "LogProbe", "action": "Say", "arg": "ready to fire"}},
      {"frame": 55, "call": {"object": "Beacon", "class": "Spinner", "action": "Reverse"}}]})");
  }
};

TEST(Cli, ListsComponentsAndHelps) {
  Result r = cli({"list-components"});
  EXPECT_EQ(r.code, 0);
  // The newline in each name makes it match only at the end of a line, so a longer name that
  // merely begins with "Gun_2" would not do.
  for (const char* cls : {"Gun_2\n", "BulletScript1\n", "FirstPersonRig\n", "LogProbe\n"})
    EXPECT_NE(r.out.find(cls), std::string::npos) << cls;
  for (const char* cmd : {"run", "play", "check", "list-components"}) {
    r = cli({cmd, "--help"});
    EXPECT_EQ(r.code, 0) << cmd;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << cmd;
  }
}

TEST(Cli, BadOptionsExitNonZeroWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // Case is spelled out for each element because a range-for over a braced list has to deduce one
  // element type, which bare braces do not give it. The first case has no arguments at all.
  for (const Case& c :
       {Case{{}, "subcommand"}, Case{{"run", "--frames", "3", "--seconds", "1"}, "excludes"},
        Case{{"run", "--frames", "x"}, "--frames"}, Case{{"run", "--game", "/no/such/dir"}, "no game folder"},
        Case{{"run", "--game", kGame.string(), "--dt", "0"}, "--dt"},
        Case{{"run", "--game", kGame.string(), "--scene", "Nope"}, "scene \"Nope\""}}) {
    Result r = cli(c.args);
    EXPECT_NE(r.code, 0) << c.expected;
    // Both streams are searched, since this test asks only that the message appears and not where.
    EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos) << c.expected << " in: " << r.out << r.err;
  }
}

TEST(Cli, RefusesRunLengthsSeedsAndPathsThatCannotBeMeant) {
  // Each of these once ran for days, wrapped round or quietly meant something else.
  Scratch s("limits");
  const std::string frames_limit = "expected a whole number of frames from 0 to 10000000";
  const std::string seed_limit = "expected a whole number from 0 to 18446744073709551615";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"run", "--frames", "-1"}, "--frames -1: " + frames_limit},
      {{"run", "--frames", "10000001"}, "--frames 10000001: " + frames_limit},
      {{"run", "--frames", "1e3"}, "--frames 1e3: " + frames_limit},
      {{"play", "--headless", "--frames", "-5"}, "--frames -5: " + frames_limit},
      {{"run", "--seconds", "1e300"},
       "--seconds 1e300 at --dt 0.0166667 makes 6e+301 frames; a run has at most "
       "10000000 frames (166667 s at this dt)"},
      {{"run", "--seconds", "1e30", "--dt", "1e-30"}, "a run has at most 10000000 frames"},
      {{"run", "--seconds", "nan"}, "--seconds nan: expected a number of seconds from 0"},
      {{"run", "--seconds", "-2"}, "--seconds -2: expected a number of seconds from 0"},
      {{"play", "--headless", "--seconds", "inf"}, "--seconds inf: expected a number of seconds from 0"},
      {{"run", "--seed", "-1"}, "--seed -1: " + seed_limit},
      {{"run", "--seed", "18446744073709551616"}, "--seed 18446744073709551616: " + seed_limit},
      {{"play", "--headless", "--seed", "99999999999999999999"},
       "--seed 99999999999999999999: " + seed_limit},
      {{"run", "--store", ""}, "--store needs a file path or :memory:"},
      {{"play", "--headless", "--store", ""}, "--store needs a file path or :memory:"},
      {{"run", "--dump", ""}, "--dump was given an empty value; leave the option out for its default"},
      {{"run", "--scene="}, "--scene was given an empty value"},
      {{"run", "--seed", ""}, "--seed was given an empty value"},
      {{"play", "--headless", "--input", ""}, "--input was given an empty value"},
      {{"run", "--clock", ""},
       "--clock takes an http:// or https:// address, not \"\" (leave the option out"},
      {{"play", "--headless", "--clock", ""}, "--clock takes an http:// or https:// address"},
      {{"run", "--input", s.dir.string()}, s.dir.string() + ": is a folder, not an input timeline file"},
      {{"run", "--input", "/dev/null"}, "/dev/null: is not a regular file"},
      {{"play", "--headless", "--window", "800"},
       "--window 800: expected WIDTHxHEIGHT in pixels, each from 160"},
      {{"play", "--headless", "--window", "800x-6"}, "--window 800x-6: expected WIDTHxHEIGHT"},
      {{"play", "--headless", "--window", "100x100"}, "--window 100x100: expected WIDTHxHEIGHT"},
      {{"play", "--headless", "--window", "99999x600"}, "--window 99999x600: expected WIDTHxHEIGHT"},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    args.insert(args.begin() + 1, {"--game", kGame.string()});
    Result r = cli(args);
    EXPECT_NE(r.code, 0) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.expected << " in: " << r.err;
  }
  // The largest seed and the longest run are still taken.
  Result r = cli({"run", "--game", kGame.string(), "--seed", "18446744073709551615", "--frames", "1"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST(Cli, AReportThatCannotBeWrittenIsAnError) {
  // As `sniper play --headless > /dev/full`: the round is printed into a stream that refuses every byte.
  struct Full : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
  } full;
  std::ostream out(&full);
  std::ostringstream err;
  int code = run_cli(
      {"play", "--game", kGame.string(), "--headless", "--seconds", "1", "--store", ":memory:"}, out, err);
  EXPECT_NE(code, 0);
  EXPECT_NE(err.str().find("error: the output could not be written"), std::string::npos) << err.str();
  // The help text is output too.
  std::ostream help_out(&full);
  std::ostringstream help_err;
  EXPECT_NE(run_cli({"run", "--help"}, help_out, help_err), 0);
  EXPECT_NE(help_err.str().find("error: the output could not be written"), std::string::npos)
      << help_err.str();
}

TEST(Cli, CheckPassesOnTheShippedGameAndFailsOnABrokenOne) {
  Result r = cli({"check", "--game", kGame.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("no errors"), std::string::npos);

  Scratch s("check");
  s.write("manifest.json", R"({"scenes": ["A", "Gone", "Pipe"], "start": "A"})");
  s.write("scenes/A.json", R"({"objects": [{"name": "X", "components": [{"class": "Spiner"}]}]})");
  s.write("templates/T.json",
          R"({"name": "T", "components": [{"class": "Spinner", "fields": {"Axis": [1, 0]}}]})");
  // A pipe and a link out of the folder stand where files should: each is named for what it is.
  ASSERT_EQ(::mkfifo((s.dir / "scenes/Pipe.json").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", s.dir / "templates/Endless.json");
  r = cli({"check", "--game", s.dir.string()});
  EXPECT_EQ(r.code, 1);
  for (const char* e : {"scene \"Gone\" of the build list has no file",
                        "A.json:1:53: object \"X\": unknown component class \"Spiner\" (did you mean Spinner",
                        "T.json:1:70: template \"T\", object \"T\", component Spinner, field \"Axis\": "
                        "expected a list of 3 numbers",
                        "Pipe.json: is not a regular file",
                        "template \"Endless\" lies outside the game's templates folder", "check: 5 error(s)"})
    EXPECT_NE(r.err.find(e), std::string::npos) << e << " in:\n" << r.err;
  EXPECT_EQ(r.err.find("\"Pipe\" of the build list has no file"), std::string::npos) << r.err;
}

// A clip a component needs and its clip player lacks passes the readers but not `check`.
TEST(Cli, CheckReportsClipsAComponentNeedsAndTheAssetLacks) {
  Scratch s("needs");
  s.write("manifest.json", R"({"scenes": ["A"], "start": "A"})");
  s.write("assets/anim/rifle.json",
          R"({"clips": [{"name": "Idle", "length": 1}, {"name": "Shoot", "length": 1},
                                                  {"name": "Reload", "length": 1}]})");
  s.write("scenes/A.json", R"({"objects": [{"name": "Rifle", "components": [
                                 {"class": "ClipPlayer", "fields": {"clips": {"asset": "anim/rifle.json"}}},
                                 {"class": "Gun_2", "fields": {"ReloadPose": "Refill"}}]}]})");
  s.write("templates/R.json", R"({"name": "R", "components": [{"class": "Gun_2"}]})");
  Result r = cli({"check", "--game", s.dir.string()});
  EXPECT_EQ(r.code, 1);
  for (const char* e :
       {"A.json: object \"Rifle\": Gun_2 needs the clip \"Refill\", which its ClipPlayer's "
        "\"anim/rifle.json\" lacks (it has Idle, Shoot, Reload)",
        "A.json: object \"Rifle\": Gun_2 needs the clip \"Bolt\"",
        "R.json: object \"R\": Gun_2 needs a ClipPlayer beside it (for the clips Idle, Shoot, "
        "Reload, Bolt), and there is none",
        "check: 3 error(s)"})
    EXPECT_NE(r.err.find(e), std::string::npos) << e << " in:\n" << r.err;

  // A clip set that is there but broken is reported for itself, with its place, once for the two
  // scenes using it (the clips it would have given are then missing too).
  s.write("assets/anim/rifle.json", R"({"clips": [{"name": "Idle", "lenght": 1}]})");
  s.write("manifest.json", R"({"scenes": ["A", "B"], "start": "A"})");
  s.write("scenes/B.json", s.read("scenes/A.json"));
  r = cli({"check", "--game", s.dir.string()});
  EXPECT_EQ(r.code, 1);
  const std::string fault =
      "Asset anim \"anim/rifle.json\" not loaded: " + (s.dir / "assets/anim/rifle.json").string() +
      ":1:39: clip \"Idle\": unknown key \"lenght\"";
  size_t at = r.err.find(fault);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(fault, at + 1), std::string::npos) << r.err;
}

// A scene named by a component's field, by its table of levels or by a button's argument to an
// action that loads it must be in the build list.
TEST(Cli, CheckReportsScenesOutsideTheBuildList) {
  Scratch s("scenes");
  // Only A and Load1 may be loaded. Each other scene that the components below name, by a set
  // field, by a default or by a button's argument, has to be reported.
  s.write("manifest.json", R"({"scenes": ["A", "Load1"], "start": "A"})");
  s.write("scenes/Load1.json", R"({"objects": []})");
  s.write("scenes/A.json", R"({"objects": [
      {"name": "Menu", "components": [{"class": "MainMenu", "fields": {"levelToLoad": "Select"}},
                                      {"class": "LoadLevel_DP2"}, {"class": "LevelSelector"}]},
      {"name": "Go", "components": [{"class": "Button", "fields": {"target": {"ref": "Menu"},
          "component": "LevelSelector", "action": "Select", "argument": "L_9"}}]},
      {"name": "Load", "components": [{"class": "Button", "fields": {"target": {"ref": "Menu"},
          "component": "LoadLevel_DP2", "action": "Loadlevel_1"}}]}]})");
  Result r = cli({"check", "--game", s.dir.string()});
  EXPECT_EQ(r.code, 1);
  // Four of the ten errors are spelled out. The total also covers the other scenes these
  // components name by default, so a change to those defaults changes the 10.
  for (const char* e :
       {"A.json: object \"Menu\": MainMenu loads the scene \"Select\", which is not in the build list",
        "A.json: object \"Menu\": LoadLevel_DP2 loads the scene \"L_1\"",
        "A.json: object \"Menu\": LoadLevel_DP2 loads the scene \"retry\"",
        "A.json: object \"Go\": Button has LevelSelector.Select load the scene \"L_9\", which is "
        "not in the build list",
        "check: 10 error(s)"})
    EXPECT_NE(r.err.find(e), std::string::npos) << e << " in:\n" << r.err;
  // Load1 is in the build list, so no error may mention it, although it is loaded from the same
  // kind of component as the missing ones.
  EXPECT_EQ(r.err.find("\"Load1\""), std::string::npos) << r.err;
}

TEST(Cli, TimelineReachesComponentsAndRunsAreDeterministic) {
  ProbeGame s("run");
  std::string input = (s.dir / "input" / "probe.json").string();
  std::vector<std::string> args = {"run",    "--game", s.dir.string(), "--frames", "60",
                                   "--seed", "7",      "--input",      input};
  // Copies the common arguments and adds a dump path, so the two runs differ in nothing but the
  // file they write. As the dumps must be equal, neither may contain its own path.
  auto with_dump = [&](const std::string& name) {
    auto a = args;
    a.insert(a.end(), {"--dump", (s.dir / name).string()});
    return a;
  };
  Result first = cli(with_dump("one.json"));
  ASSERT_EQ(first.code, 0) << first.err;
  Result second = cli(with_dump("two.json"));
  ASSERT_EQ(second.code, 0) << second.err;
  std::string dump = s.read("one.json");
  // Byte equality covers key order and number formatting as well as the values.
  EXPECT_EQ(dump, s.read("two.json"));
  // The whole output is compared, so an extra line fails too: a second click line from Player, for
  // instance, or a complaint about a call that found no target.
  EXPECT_EQ(first.out,
            "Probe range ready\nRange: key Space\nRange: click at 960,540\nPlayer: ready to fire\n");

  // The dump shows the clock, the scene and the fields as they ended: the timeline reversed the beacon.
  for (const char* e :
       {"\"frame\": 60,", "\"scene\": \"Probe\",", "\"path\": \"Range/Target\"", "\"layer\": 9,",
        "\"DegreesPerSecond\": 30", "\"log\": [", "\"Player: ready to fire\""})
    EXPECT_NE(dump.find(e), std::string::npos) << e;
}

TEST(Cli, TimelineProblems) {
  Scratch s("timeline");
  std::string bad = s.write("bad.json", "{\"events\": [\n  {\"frame\": 0, \"key_down\": \"Space\"}]}");
  Result r = cli({"run", "--game", kGame.string(), "--input", bad});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("bad.json:2:13: \"frame\": expected a frame number from 1"), std::string::npos)
      << r.err;

  std::string typo = s.write("typo.json", "{\"events\": [{\"frame\": 1, \"key_dwn\": \"Space\"}]}");
  r = cli({"run", "--game", kGame.string(), "--input", typo});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("unknown key \"key_dwn\" of an event (did you mean key_down?)"), std::string::npos)
      << r.err;

  // Calls that find nothing are logged and the run goes on.
  std::string misses = s.write("misses.json", R"({"events": [
    {"frame": 1, "call": {"object": "Nobody", "class": "Spinner", "action": "Reverse"}},
    {"frame": 2, "call": {"object": "Beacon", "class": "LogProbe", "action": "Say"}},
    {"frame": 3, "call": {"object": "Beacon", "class": "Spinner", "action": "Fly"}},
    {"frame": 4, "call": {"object": "Player", "class": "LogProbe", "action": "Say", "arg": 3}}]})");
  // The timeline lies in one scratch folder and the game in another, as --input takes a path of
  // its own. The four events fail at successive stages: finding the object, its component, the
  // action, and last the argument's type. The exit code stays 0 throughout.
  ProbeGame probe("misses");
  r = cli({"run", "--game", probe.dir.string(), "--frames", "5", "--input", misses});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const char* e : {"input: no object \"Nobody\" for the call of Spinner.Reverse",
                        "input: object \"Beacon\" has no LogProbe for the call of Say",
                        "input: Spinner has no action \"Fly\"",
                        "input: LogProbe.Say on \"Player\" takes a string, the timeline gave the number 3"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << " in:\n" << r.out;
}

// The game opens on the menu, and the headless round there walks the scene chain until its back key
// quits the game from the menu.
TEST(Cli, PlayHeadlessOpensOnTheMenuAndWalksTheChain) {
  Result r = cli({"play", "--game", kGame.string(), "--headless", "--store", ":memory:"});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const char* e : {"script: ", "input/chain.json\n", "scene: Menu -> CharacterSelect",
                        "scene: Levels -> LevelSelect", "scene: Load1 -> L_1", "level won",
                        "scene: L_2 -> Menu", "game: quits\n", "played \"Menu\" headless: 1750 frames"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << " in:\n" << r.out;
}

// The game's own headless round plays on a store in memory: on the player's store a second round
// started from the first one's progress (level 2 unlocked) and walked another way than its script.
TEST(Cli, TheHeadlessRoundLeavesThePlayersStoreAlone) {
  Scratch s("own_round");
  const char* keep = std::getenv("XDG_DATA_HOME");
  std::string kept = keep ? keep : "";
  setenv("XDG_DATA_HOME", s.dir.c_str(), 1);
  Result first = cli({"play", "--game", kGame.string(), "--headless"});
  Result second = cli({"play", "--game", kGame.string(), "--headless"});
  if (keep)
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("store: in memory"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("scene: Load1 -> L_1"), std::string::npos) << first.out;
  EXPECT_EQ(first.out, second.out);
  EXPECT_TRUE(std::filesystem::is_empty(s.dir)) << "nothing written to the player's data folder";
}

TEST(Cli, HeadlessRangeRoundReportsShotsHitsAndRifleStates) {
  Result r = cli({"play", "--game", kGame.string(), "--scene", "Range", "--headless", "--seconds", "20",
                  "--store", ":memory:"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The marksman fires four aimed shots: a board, a bottle, a crate after a reload, then a far board.
  // The action camera stages them (the bottle at 15 m is point-blank: picked, and no hook after Shoot),
  // and the board that hides, the crate that swallows and the board that raises a flag react.
  for (const char* e : {"script: ",
                        "rifle Player/View/GunView/Rifle: shot 1 toward (0.000, 0.000, 1.000)",
                        "ready -> cooling (state 1; chamber 0, magazine 5, reserve 20)",
                        "hit Board1 at (0.00, 1.60, 39.96)",
                        "cooling -> ready (state 0",
                        "ready -> bolting (state 2; chamber 0, magazine 4, reserve 20)",
                        "bolting -> ready (state 0; chamber 1, magazine 4, reserve 20)",
                        "hit Bottle3 at",
                        "ready -> reload requested (state 3; chamber 0, magazine 0, reserve 20)",
                        "reload requested -> reloading (state 4",
                        "reloading -> ready (state 0; chamber 0, magazine 5, reserve 15)",
                        "hit Crate3 at",
                        "hit Board2 at",
                        "4 shots, 4 hits",
                        "preset AP_BulletFollowPreset_10 picked",
                        ".FirstDetected\n",
                        ".TargetHited\n",
                        "action camera: start",
                        "action camera: end",
                        "time scale 0.0",
                        "time scale 1.00",
                        "reaction Hit_Dc on Board1",
                        "reaction Hit_Normal1 on Crate3",
                        "reaction Hit_DsabObj on Board2"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << " in:\n" << r.out;
  Result again = cli({"play", "--game", kGame.string(), "--scene", "Range", "--headless", "--seconds", "20",
                      "--store", ":memory:"});
  EXPECT_EQ(r.out, again.out);  // the round is deterministic
}

TEST(Cli, TheRangeAimsByEachAimerAlongAGyroscopeTimeline) {
  // The rate integrator turns 12 degrees right, then 3 up; the clutch holds the view while the phone
  // turns back; the attitude mapper calibrates level, follows a turn and is calibrated again from the
  // settings screen; touch look takes over from there and a drag turns it 10 degrees.
  std::string timeline = (kGame / "input" / "range_gyro.json").string();
  Result r =
      cli({"run", "--game", kGame.string(), "--scene", "Range", "--seconds", "12", "--input", timeline});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* e : {"shot 1 toward (0.208, 0.000, 0.978), view yaw 12.00 pitch 0.00\n",
                        "shot 2 toward (0.208, 0.052, 0.977), view yaw 12.00 pitch 3.00\n",
                        "shot 3 toward (0.000, 0.000, 1.000), view yaw 0.00 pitch 0.00\n",
                        "shot 4 toward (-0.294, 0.098, 0.951), view yaw -17.18 pitch 5.63\n",
                        "shot 5 toward (-0.000, -0.000, 1.000), view yaw 0.00 pitch 0.00\n",
                        "shot 6 toward (0.174, -0.000, 0.985), view yaw 10.00 pitch 0.00\n"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << " in:\n" << r.out;
  Result again =
      cli({"run", "--game", kGame.string(), "--scene", "Range", "--seconds", "12", "--input", timeline});
  EXPECT_EQ(r.out, again.out);
}

TEST(Cli, TheControlsTourShowsPressesTimeScaleAndActionCalls) {
  // The shipped tour on the range, with the action camera's staging switched off by its setting: the
  // fire control pressed by name, a shot in quarter time (past the first board, hidden since its
  // hit), the rifle switched off and on again by path while its object is inactive, and an aim
  // offset given as text that sends the last shot to the board at 70 m.
  std::string tour = (kGame / "input" / "controls_tour.json").string();
  Result r = cli({"run", "--game", kGame.string(), "--scene", "Range", "--frames", "360", "--input", tour,
                  "--show-input"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* e : {
           "[frame 20, 0.333 s] input: press \"fire\"\n"
           "[frame 20, 0.333 s] rifle Player/View/GunView/Rifle: shot 1 toward (0.000, 0.000, 1.000), view "
           "yaw 0.00 pitch 0.00\n",
           "[frame 1, 0.017 s] input: call ActionCamera.SetShowActions on \"ActionCamera\" with the number "
           "0\n",
           "[frame 23, 0.383 s] hit Board1 at (0.00, 1.60, 39.96), 39.96 m from the rifle\n",
           "[frame 23, 0.383 s, real 0.383 s] reaction Hit_Dc on Board1\n",
           "[frame 160, 2.667 s] input: time scale 0.25\n",
           "[frame 170, 2.708 s] rifle Player/View/GunView/Rifle: shot 2 toward",
           // 85 m take 27 frames instead of seven.
           "[frame 197, 2.821 s] hit BackWall at (0.00, 1.60, 85.50)",
           "[frame 210, 3.000 s] input: call Gun_2.SetActive on \"Player/View/GunView/Rifle\" with the "
           "number 0\n",
           "[frame 220, 3.167 s] input: call Gun_2.SetActive on \"Player/View/GunView/Rifle\" with the "
           "number 1\n",
           "[frame 330, 5.000 s] rifle Player/View/GunView/Rifle: shot 3 toward",
           "hit Board3 at (7.00, 1.60, 69.96)",
           "reaction DisableComponent_OnHit on Board3",
       })
    EXPECT_NE(r.out.find(e), std::string::npos) << e << " in:\n" << r.out;
  EXPECT_EQ(r.out.find("\ninput:"), std::string::npos) << "every event found its target:\n" << r.out;
}

TEST(Cli, DumpRecordsMessagesSoundsAnimationAndPicturesOfChosenFrames) {
  Scratch s("record");
  std::string tour = (kGame / "input" / "controls_tour.json").string();
  auto run = [&](const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = {
        "run", "--game", kGame.string(),         "--scene", "Range", "--frames", "40", "--input",
        tour,  "--dump", (s.dir / name).string()};
    args.insert(args.end(), more.begin(), more.end());
    Result r = cli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string error;
    auto v = parse_json(s.read(name), name, error);
    EXPECT_TRUE(v) << error;
    return v ? *v : Value();
  };
  const std::vector<std::string> all = {"--dump-messages", "--dump-sounds", "--dump-animation",
                                        "--dump-gui",      "--dump-at",     "21,0,21"};
  Value d = run("all.json", all);
  // Whether list `name` of the dump holds an entry with these members (values as JSON text).
  auto has = [&d](const char* name, std::vector<std::pair<std::string, std::string>> want) {
    const Value* l = d.find(name);
    for (const Value& e : l ? l->items : std::vector<Value>{}) {
      bool match = true;
      for (auto& [k, v] : want) {
        std::string j = e.find(k) ? write_json(*e.find(k)) : "";
        while (!j.empty() && j.back() == '\n') j.pop_back();
        match = match && j == v;
      }
      if (match) return true;
    }
    return false;
  };
  const std::string rifle = "\"Player/View/GunView/Rifle\"";
  // The fire control's message to the rifle, then the bullet's damage to the board it hit.
  EXPECT_TRUE(
      has("messages", {{"frame", "20"}, {"message", "\"Shoot\""}, {"target", rifle}, {"arg", "null"}}));
  EXPECT_TRUE(
      has("messages", {{"frame", "23"}, {"message", "\"Damage\""}, {"target", "\"Board1\""}, {"arg", "16"}}));
  EXPECT_TRUE(has("sounds", {{"frame", "20"},
                             {"clip", "\"builtin:shot\""},
                             {"source", rifle},
                             {"pitch", "1"},
                             {"volume", "1"},
                             {"one_shot", "true"}}));
  EXPECT_TRUE(
      has("animation", {{"frame", "20"}, {"object", rifle}, {"clip", "\"Shoot\""}, {"change", "\"play\""}}));
  EXPECT_TRUE(has("gui", {{"kind", "\"box\""}, {"rect", "[1730, 890, 150, 150]"}, {"text", "\"FIRE\""}}));
  std::string text = write_json(d);
  const Value* shots = d.find("snapshots");
  ASSERT_TRUE(shots && shots->is_list());
  ASSERT_EQ(shots->items.size(), 2u);  // frames sorted, the repeat taken once
  EXPECT_EQ(shots->items[0].find("frame")->number, 0);
  EXPECT_EQ(shots->items[1].find("frame")->number, 21);
  EXPECT_TRUE(shots->items[1].find("gui") && shots->items[1].find("ui_labels"));
  EXPECT_EQ(d.find("frame")->number, 40);

  // Same seed, same run, same record; and a plain dump carries none of it.
  EXPECT_EQ(write_json(run("again.json", all)), text);
  Value plain = run("plain.json", {});
  for (const char* k : {"messages", "sounds", "animation", "gui", "ui_labels", "snapshots"})
    EXPECT_EQ(plain.find(k), nullptr) << k;
}

TEST(Cli, DumpOptionsThatCannotBeMet) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // No --frames is given, so the first case relies on the default run of 60 frames. Frame 0 can be
  // pictured too, which makes 61 the first number out of range. The last two cases leave out
  // --dump, without which there is no file to hold the record.
  const Case cases[] = {
      {{"--dump", "x.json", "--dump-at", "61"},
       "--dump-at 61: the run has 60 frames, so frames 0 to 60 can be pictured"},
      {{"--dump", "x.json", "--dump-at", "3,,4"}, "--dump-at 3,,4: expected frames F1,F2,..."},
      {{"--dump", "x.json", "--dump-at", "-1"},
       "--dump-at -1: expected a whole number of a frame from 0 to 10000000"},
      {{"--dump-at", "3"}, "--dump-at requires --dump"},
      {{"--dump-messages"}, "--dump-messages requires --dump"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", "--game", kGame.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = cli(args);
    EXPECT_NE(r.code, 0) << c.expected;
    EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos) << c.expected << " in: " << r.out << r.err;
  }
}

}  // namespace
}  // namespace sg
