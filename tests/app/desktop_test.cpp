// Opens the real window (under a virtual X server of its own, or SDL's offscreen driver where there
// is no X server), renders a small scene with a crosshair drawn in the GUI pass, saves a screenshot
// and checks its pixels.
#include "app/desktop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "app/cli.hpp"
#include "app/input_timeline.hpp"
#include "app/shot_report.hpp"
#include "core/gun_2.hpp"
#include "core/saved_state.hpp"
#include "platform/kits/ads/ads_service.hpp"
#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/kits/loading/loading_screen_service.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

struct Crosshair : Component {
  TextureRef tex;
  void on_gui() {
    Gui& gui = gui_of(game());
    const Screen& s = screen_of(game());
    float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
    gui.color = Color{1, 1, 1, 0.8f};
    gui.draw_texture({s.width * 0.5f - w * 0.5f, s.height * 0.5f - h * 0.5f, w, h}, tex);
    gui.color = Color::white();
    gui.label({10, 10, 300, 40}, "HeadShot : 3");
  }
};

void build_scene(Game& g) {
  SceneObject& cam = g.create_object("Main Camera");
  cam.set_tag("MainCamera");
  Camera& c = cam.add<Camera>();
  c.background = Color{0.1f, 0.2f, 0.6f, 1};
  SceneObject& sun = g.create_object("Sun");
  sun.add<Light>();
  sun.transform().set_rotation(Quat::euler(50, -30, 0));
  SceneObject& box = g.create_object("Box");
  box.transform().set_position({0, 0, 6});
  box.transform().set_local_scale({3, 3, 3});
  auto& r = box.add<MeshRenderer>();
  r.mesh = assets_of(g).ref<Mesh>("builtin:cube");
  r.shared_material().color = Color{0.1f, 0.9f, 0.1f, 1};
  SceneObject& hud = g.create_object("Hud");
  hud.add<Crosshair>().tex = assets_of(g).ref<Texture>("builtin:crosshair");
  Label& l = g.create_object("Score").add<Label>();
  l.text = "Score 5";
  l.font_size = 24;
  l.anchor_min = l.anchor_max = {1, 1};
  l.pivot = {1, 1};
  l.size = {200, 40};
}

/// The game's own folder: its scenes and input timelines.
const std::filesystem::path& kGameDir = sg::testkit::kShippedGame;

/// A game of the game's own folder, its presentation installed.
struct FolderGame {
  Game g{sg::testkit::shipped_game_options()};
  FolderGame() { install_presentation(g); }
};

/// A hidden 1280 x 720 window stepping at a fixed rate, for at most `frames` frames.
DesktopOptions window_of(int frames) {
  DesktopOptions o;
  o.width = 1280, o.height = 720;
  o.hidden = true;
  o.fixed_step = true;
  o.frames = frames;
  return o;
}

struct Pixel {
  int r, g, b;
};

/// A virtual X server of its own for one test: Xvfb picks a free display itself and writes its
/// number down a pipe, so tests started side by side never meet on one display (xvfb-run -a picks
/// the number before starting the server, and two runs at once can pick the same).
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO), dup2(null, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // The number arrives once the server accepts clients; a server that fails closes the pipe.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
      display_ = ":" + number;
  }
  ~OwnXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  /// ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

/// Whether this test runs here: true to go on; false when it has already run itself again inside
/// a virtual X server (its result is then asserted) or skips.
bool in_a_display(const char* test) {
  const char* child = std::getenv("SG_DESKTOP_CHILD");
  if (!child && !std::getenv("DISPLAY")) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") == 0) {
      // Run this very test again inside a virtual X server.
      OwnXServer x;
      EXPECT_FALSE(x.display().empty()) << "Xvfb did not start";
      if (x.display().empty()) return false;
      std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
      std::string cmd =
          "SG_DESKTOP_CHILD=1 DISPLAY=" + x.display() + " '" + self + "' --gtest_filter=Desktop." + test;
      int rc = std::system(cmd.c_str());
      EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "the test under Xvfb failed: " << rc;
      return false;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}

/// A screenshot read back as RGB.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  explicit Shot(const std::filesystem::path& file) {
    if (!read_png_rgb(file, w, h, px)) w = h = 0, px.clear();
    std::filesystem::remove(file);
  }
  Pixel at(int x, int y) const {
    const unsigned char* p = px.data() + (static_cast<size_t>(y) * w + x) * 3;
    return Pixel{p[0], p[1], p[2]};
  }
  /// Pixels of the box (x0, y0)-(x1, y1) that `pred` accepts.
  template <class P>
  int count(int x0, int y0, int x1, int y1, P pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(at(x, y), x, y) ? 1 : 0;
    return n;
  }
};

std::filesystem::path shot_file(const char* what) {
  return std::filesystem::temp_directory_path() /
         ("sg_desktop_" + std::to_string(getpid()) + "_" + what + ".png");
}

TEST(Desktop, RendersAScreenshotWithTheCrosshairAtTheCentre) {
  if (!in_a_display("RendersAScreenshotWithTheCrosshairAtTheCentre")) return;

  Game g;
  build_scene(g);
  DesktopOptions o;
  o.width = 640, o.height = 360;
  o.screenshot = shot_file("crosshair").string();
  o.frames = 3;
  o.hidden = true;
  int rc = run_desktop(g, o);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(g.time().frame_count, 3u);

  Shot shot(o.screenshot);
  ASSERT_EQ(shot.w, 640);
  ASSERT_EQ(shot.h, 360);
  int w = shot.w, h = shot.h;
  Pixel centre = shot.at(w / 2, h / 2), corner = shot.at(5, h - 5), box = shot.at(w / 2 + 60, h / 2 + 60);
  EXPECT_GT(centre.r, 180) << "crosshair red expected at the centre";
  EXPECT_LT(centre.g, 90);
  EXPECT_GT(box.g, 60) << "the green box around it";
  EXPECT_LT(box.r, 60);
  EXPECT_GT(corner.b, 100) << "the camera's blue background in the corner";
  EXPECT_LT(corner.r, 50);
  // Text was drawn: the label's corner of the screen holds light pixels.
  auto light = [](Pixel p, int, int) { return p.r > 200 && p.g > 200 && p.b > 200; };
  EXPECT_GT(shot.count(8, 8, 200, 50, light), 20);
}

// The range in a window, under the scope at the 40 m board: right after the hit the impact, the
// hit marker, the hit line and the ammunition show; a second later the mark is still on the board.
TEST(Desktop, AShotUnderTheScopeIsReadableRightAfterTheHit) {
  if (!in_a_display("AShotUnderTheScopeIsReadableRightAfterTheHit")) return;
  FolderGame folder;
  Game& g = folder.g;
  ASSERT_TRUE(g.open_scene("Range"));
  std::string error;
  auto timeline = InputTimeline::load(kGameDir / "input" / "scope_shot.json", error);
  ASSERT_TRUE(timeline) << error;
  timeline->attach(g);
  std::ostringstream printed;
  ShotReport report(g, printed);

  DesktopOptions o = window_of(600);  // a bound: the hit comes at about 1.6 s
  int after_hit = -1;
  o.after_step = [&] {
    if (report.hits() > 0) ++after_hit;
    return after_hit < 2;
  };
  o.screenshot = shot_file("hit").string();
  int rc = run_desktop(g, o);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(report.hits(), 1) << printed.str();
  EXPECT_NE(printed.str().find("hit Board1"), std::string::npos) << printed.str();
  Shot hit(o.screenshot);
  ASSERT_EQ(hit.w, 1280);
  int cx = hit.w / 2, cy = hit.h / 2;
  auto spark = [](Pixel p, int, int) { return p.r > 200 && p.g > 150 && p.b < 150; };
  auto red = [](Pixel p, int, int) { return p.r > 180 && p.g < 90 && p.b < 90; };
  auto text = [](Pixel p, int, int) { return p.r > 200 && p.g > 200 && p.b > 200; };
  EXPECT_GT(hit.count(cx - 150, cy - 150, cx + 150, cy + 150, spark), 200) << "the spark of the impact";
  // The marker's arms, away from the scope's own red centre dot.
  auto arms = [&](Pixel p, int x, int y) {
    return std::abs(x - cx) > 10 && std::abs(y - cy) > 10 && red(p, x, y);
  };
  EXPECT_GT(hit.count(cx - 40, cy - 40, cx + 40, cy + 40, arms), 40) << "the hit marker";
  EXPECT_GT(hit.count(cx - 300, cy + 80, cx + 300, cy + 160, red), 50) << "the red line naming the hit";
  EXPECT_GT(hit.count(10, 5, 500, 50, text), 150) << "the ammunition line";

  // A second later: the spark is gone, the mark stays (dark pixels off the scope's cross lines).
  o.frames = 60;
  o.after_step = {};
  o.screenshot = shot_file("mark").string();
  ASSERT_EQ(run_desktop(g, o), 0);
  Shot later(o.screenshot);
  auto mark = [&](Pixel p, int x, int y) {
    return std::abs(x - cx) > 4 && std::abs(y - cy) > 4 && p.r < 110 && p.g < 110 && p.b < 110;
  };
  EXPECT_GT(later.count(cx - 60, cy - 60, cx + 60, cy + 60, mark), 150) << "the mark on the board";
  EXPECT_LT(later.count(cx - 150, cy - 150, cx + 150, cy + 150, spark), 20) << "the spark is over";
}

// The long range in a window: before the shot the rifle's view shows the gun in the lower right,
// the ammunition line and the touch controls; once the shot at the 100 m board is staged, the
// action camera rides beside the bullet in slow motion and draws the view clean: no gun, no
// crosshair, no ammunition line and no controls.
TEST(Desktop, AStagedShotOnTheLongRangeIsSeenFromTheActionCamera) {
  if (!in_a_display("AStagedShotOnTheLongRangeIsSeenFromTheActionCamera")) return;
  FolderGame folder;
  Game& g = folder.g;
  ASSERT_TRUE(g.open_scene("LongRange"));
  ActionCamera* cam = g.find_component<ActionCamera>();
  ASSERT_NE(cam, nullptr);
  cam->fixedPreset = 4;  // AP_BulletFollowPreset_10: takes the view at launch and follows the bullet
  std::string error;
  auto timeline = InputTimeline::load(kGameDir / "input" / "longrange.json", error);  // fires at 1 s
  ASSERT_TRUE(timeline) << error;
  timeline->attach(g);

  DesktopOptions o = window_of(40);  // before the shot
  o.screenshot = shot_file("rifle").string();
  int rc = run_desktop(g, o);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  ASSERT_FALSE(cam->tookOver);
  Shot rifle(o.screenshot);
  ASSERT_EQ(rifle.w, 1280);
  // The gun's dark metal, low on the right where the gun camera draws it.
  auto gunmetal = [](Pixel p, int, int) { return p.r < 70 && p.g < 70 && p.b < 80; };
  const int x0 = 700, y0 = 420, x1 = 1280, y1 = 720;
  EXPECT_GT(rifle.count(x0, y0, x1, y1, gunmetal), 2000) << "the rifle in the rifle's view";
  auto red = [](Pixel p, int, int) { return p.r > 180 && p.g < 90 && p.b < 90; };
  const int cx = rifle.w / 2, cy = rifle.h / 2;
  EXPECT_GT(rifle.count(cx - 40, cy - 40, cx + 40, cy + 40, red), 50) << "the rifle's crosshair";
  // The ammunition line's white text in the top left corner, and the fire control in the bottom
  // right: a 100-pixel square (the 1920 x 1080 layout's 150, scaled to the window) dimming the ground
  // it lies on.
  auto text = [](Pixel p, int, int) { return p.r > 200 && p.g > 200 && p.b > 200; };
  const int hx1 = 420, hy1 = 50;
  EXPECT_GT(rifle.count(0, 0, hx1, hy1, text), 100) << "the ammunition line";
  auto dimmed_ground = [](Pixel p, int, int) { return p.r < 110 && p.g < 125 && p.g > p.b + 20; };
  const int fx0 = 1160, fy0 = 600, fx1 = 1250, fy1 = 690;
  EXPECT_GT(rifle.count(fx0, fy0, fx1, fy1, dimmed_ground), 6500) << "the fire control";

  o.frames = 600;  // a bound: the shot leaves at 1 s
  int in_action = 0;
  o.after_step = [&] {
    if (cam->tookOver) ++in_action;
    return in_action < 20;
  };
  o.screenshot = shot_file("action").string();
  ASSERT_EQ(run_desktop(g, o), 0);
  ASSERT_TRUE(cam->tookOver) << "the shot was staged";
  EXPECT_EQ(main_camera(g), cam->view());
  EXPECT_LT(g.time().time_scale, 0.5f) << "in slow motion";
  Shot action(o.screenshot);
  ASSERT_EQ(action.w, 1280);
  EXPECT_LT(action.count(x0, y0, x1, y1, gunmetal), 200) << "no gun in the action camera's view";
  EXPECT_LT(action.count(cx - 40, cy - 40, cx + 40, cy + 40, red), 10) << "nor the rifle's crosshair";
  EXPECT_LT(action.count(0, 0, hx1, hy1, text), 5) << "nor the ammunition line";
  EXPECT_LT(action.count(fx0, fy0, fx1, fy1, dimmed_ground), 200) << "nor the touch controls";
  // The range is drawn from the new place: its ground and its sky fill the picture.
  auto ground = [](Pixel p, int, int) { return p.g > p.b + 10 && p.g > 60; };
  auto sky = [](Pixel p, int, int) { return p.b > p.r + 20; };
  EXPECT_GT(action.count(0, 0, action.w, action.h, ground), 20000);
  EXPECT_GT(action.count(0, 0, action.w, action.h, sky), 20000);
  // The bullet it rides beside is drawn, where the camera looks: a brass round near the centre.
  auto brass = [](Pixel p, int, int) { return p.r > 200 && p.g > 140 && p.g < 230 && p.b < 140; };
  EXPECT_GT(action.count(cx - 160, cy - 120, cx + 160, cy + 120, brass), 30) << "the bullet in view";
}

// The windowed play prints what the headless play prints: each shot, hit and rifle state, then
// the summary.
TEST(Desktop, TheWindowedPlayPrintsTheShotReport) {
  if (!in_a_display("TheWindowedPlayPrintsTheShotReport")) return;
  std::string game = kGameDir.string();
  std::ostringstream out, err;
  int rc = run_cli({"play", "--game", game, "--scene", "Range", "--input", game + "/input/scope_shot.json",
                    "--frames", "100", "--store", ":memory:"},
                   out, err);
  ASSERT_EQ(rc, 0) << err.str();
  for (const char* e :
       {"shot 1 toward (0.000, 0.000, 1.000)", "ready -> cooling (state 1; chamber 0, magazine 5",
        "hit Board1 at (0.00, 1.60, 39.96)", "played \"Range\" in a window: 100 frames", "1 shots, 1 hits"})
    EXPECT_NE(out.str().find(e), std::string::npos) << e << " in:\n" << out.str();
}

// Walks the game in its window as a player would, clicking buttons where the window shows them.
struct WindowWalk {
  Game& g;
  std::vector<std::function<void(Input&)>> queued;  // what each coming frame's input does
  explicit WindowWalk(Game& game) : g(game) {
    g.input_source = [this](Game&) {
      if (queued.empty()) return;
      auto next = std::move(queued.front());
      queued.erase(queued.begin());
      if (next) next(g.input());
    };
  }
  ~WindowWalk() { g.input_source = nullptr; }
  /// The centre of the UI element on `path`, in the window's pixels.
  Vec2 centre_of(const std::string& path) {
    SceneObject* o = g.find(path);
    UiElement* e = o ? o->get<UiElement>() : nullptr;
    if (!e) return {-1, -1};
    ViewRect r = e->screen_rect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  /// A point just inside the left edge of the element on `path`, clear of its caption.
  Vec2 edge_of(const std::string& path) {
    SceneObject* o = g.find(path);
    UiElement* e = o ? o->get<UiElement>() : nullptr;
    if (!e) return {-1, -1};
    ViewRect r = e->screen_rect();
    return {r.x + 6, r.y + r.height / 2};
  }
  /// A click on the button on `path`: the pointer goes there and the left button goes down and up.
  void click(const std::string& path) {
    Vec2 at = centre_of(path);
    queued.push_back([at](Input& in) { in.move_pointer(at), in.press_button(0); });
    queued.push_back([](Input& in) { in.release_button(0); });
  }
  void tap_key(const char* key) {
    queued.push_back([key](Input& in) { in.press_key(key); });
    queued.push_back([key](Input& in) { in.release_key(key); });
  }
  /// Plays frames in the window until `done` holds (at most `bound` frames), then `settle` more, and
  /// returns the picture of the last one (empty when no window opened).
  int run(const std::function<bool()>& done, const std::filesystem::path& picture, int bound = 600,
          int settle = 3) {
    DesktopOptions o = window_of(bound);
    o.screenshot = picture.string();
    int after = -1;
    o.after_step = [&] {
      if (after < 0 && done()) after = 0;
      return after < 0 || ++after < settle;
    };
    return run_desktop(g, o);
  }
};

bool drawn_text(Game& g, const std::string& text) {
  for (const UiDraw& d : ui_of(g).draw_list())
    if (d.text == text) return true;
  return false;
}

// The way into a level in the window: the menu (its buttons in view), the spotter and the rifle,
// level select (level 2 shown locked), the loading scene (bar, then the prompt once the level is
// ready) and the level itself.
TEST(Desktop, TheWindowLeadsFromTheMenuThroughLevelSelectAndLoadingIntoTheFirstLevel) {
  if (!in_a_display("TheWindowLeadsFromTheMenuThroughLevelSelectAndLoadingIntoTheFirstLevel")) return;
  FolderGame folder;
  Game& g = folder.g;
  ASSERT_TRUE(g.open_scene(g.manifest().start));
  WindowWalk walk(g);
  auto near = [](Pixel p, Color c) {
    return std::abs(p.r - c.r * 255) < 12 && std::abs(p.g - c.g * 255) < 12 && std::abs(p.b - c.b * 255) < 12;
  };
  auto at = [](const Shot& s, Vec2 p) {
    return s.at(static_cast<int>(p.x), s.h - 1 - static_cast<int>(p.y));
  };
  auto in_window = [](Vec2 p) { return p.x > 0 && p.x < 1280 && p.y > 0 && p.y < 720; };

  // The menu: every button in the window, Play green where it is drawn.
  int rc = walk.run([] { return true; }, shot_file("menu"), 10);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(g.scene_name(), "Menu");
  for (const char* b : {"PlayButton", "QuickPlayButton", "TownButton", "QuitButton", "SettingsButton"})
    EXPECT_TRUE(in_window(walk.centre_of(b))) << b;
  Vec2 play = walk.edge_of("PlayButton");
  {
    Shot menu(shot_file("menu"));
    ASSERT_EQ(menu.w, 1280);
    EXPECT_TRUE(near(at(menu, play), Color{0.3f, 0.62f, 0.3f, 1})) << "Play is drawn where it is clicked";
  }

  // Play goes through the spotter and the rifle: the first of each on a fresh store.
  walk.click("PlayButton");
  ASSERT_EQ(walk.run([&] { return g.scene_name() == "CharacterSelect"; }, shot_file("spotter")), 0);
  std::filesystem::remove(shot_file("spotter"));
  ASSERT_EQ(g.scene_name(), "CharacterSelect");
  walk.click("Carousel/Entry0/Choose");
  ASSERT_EQ(walk.run([&] { return g.scene_name() == "Levels"; }, shot_file("armoury")), 0);
  std::filesystem::remove(shot_file("armoury"));
  ASSERT_EQ(g.scene_name(), "Levels");
  walk.click("Gun1/Pick");
  ASSERT_EQ(walk.run([] { return true; }, shot_file("armoury"), 10), 0);
  std::filesystem::remove(shot_file("armoury"));

  // Level select on a fresh store: level 1 usable, level 2 dimmed and deaf.
  walk.click("Go/ToLevelSelect");
  ASSERT_EQ(walk.run([&] { return g.scene_name() == "LevelSelect"; }, shot_file("select")), 0);
  ASSERT_EQ(g.scene_name(), "LevelSelect");
  {
    Shot select(shot_file("select"));
    Pixel one = at(select, walk.edge_of("Level1")), two = at(select, walk.edge_of("Level2"));
    EXPECT_TRUE(near(one, Color{0.62f, 0.68f, 0.74f, 1}));
    EXPECT_LT(two.r + two.g + two.b, one.r + one.g + one.b - 120) << "level 2 is shown locked";
  }
  walk.click("Level2");
  ASSERT_EQ(walk.run([] { return true; }, shot_file("locked"), 10), 0);
  std::filesystem::remove(shot_file("locked"));
  EXPECT_EQ(g.scene_name(), "LevelSelect") << "a locked level does not load";

  // The loading scene: the prompt hidden while the level loads, shown with the bar full once it waits.
  walk.click("Level1");
  ASSERT_EQ(walk.run([&] { return g.scene_name() == "Load1"; }, shot_file("loading"), 600, 1), 0);
  std::filesystem::remove(shot_file("loading"));
  ASSERT_EQ(g.scene_name(), "Load1");
  EXPECT_FALSE(drawn_text(g, "Tap to continue"));
  LoadingScreenService& service = loading_screen_service_of(g);
  ASSERT_EQ(walk.run([&] { return service.waiting(); }, shot_file("ready")), 0);
  EXPECT_TRUE(drawn_text(g, "Tap to continue"));
  {
    Shot ready(shot_file("ready"));
    SceneObject* bar = g.find("Bar");
    ASSERT_NE(bar, nullptr);
    ViewRect r = bar->get<Slider>()->screen_rect();
    EXPECT_TRUE(near(at(ready, {r.x + r.width - 6, r.y + r.height / 2}), Color{0.3f, 0.62f, 0.3f, 1}))
        << "the bar is full";
    auto light = [](Pixel p, int, int) { return p.r > 200 && p.g > 200 && p.b > 200; };
    Vec2 prompt = walk.centre_of("Prompt");
    int y = ready.h - 1 - static_cast<int>(prompt.y);
    EXPECT_GT(ready.count(static_cast<int>(prompt.x) - 150, y - 12, static_cast<int>(prompt.x) + 150, y + 12,
                          light),
              100)
        << "the prompt is readable";
  }

  // A tap: the first level, its clock running and the ground and sky in view.
  walk.tap_key("Space");
  ASSERT_EQ(walk.run([&] { return g.scene_name() == "L_1"; }, shot_file("level"), 600, 30), 0);
  ASSERT_EQ(g.scene_name(), "L_1");
  Label* time = g.find("TimeText")->get<Label>();
  EXPECT_FALSE(time->text.empty());
  Shot level(shot_file("level"));
  ASSERT_EQ(level.w, 1280);
  auto ground = [](Pixel p, int, int) { return p.g > p.b + 10 && p.g > 60; };
  EXPECT_GT(level.count(0, level.h / 2, level.w, level.h, ground), 50000) << "the level's ground";
}

// The rifle's view (crosshair, scope, ammunition, touch controls) lies beneath the UI: the pause
// screen dims the crosshair instead of having it drawn over it, and zoomed in, the Pause button and
// the cash label stand in front of the scope's black frame.
TEST(Desktop, TheLevelsScreensAndButtonsStandInFrontOfTheRiflesView) {
  if (!in_a_display("TheLevelsScreensAndButtonsStandInFrontOfTheRiflesView")) return;
  FolderGame folder;
  Game& g = folder.g;
  ASSERT_TRUE(g.open_scene("L_1"));
  WindowWalk walk(g);
  auto bright_red = [](Pixel p, int, int) { return p.r > 150 && p.g < 90 && p.b < 90; };

  walk.tap_key("Escape");
  int rc = walk.run([&] { return g.time().time_scale == 0; }, shot_file("paused"), 60);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(g.time().time_scale, 0) << "the back key pauses the level";
  {
    Shot paused(shot_file("paused"));
    ASSERT_EQ(paused.w, 1280);
    EXPECT_EQ(paused.count(610, 330, 670, 390, bright_red), 0)
        << "the crosshair is not drawn over the screen";
  }

  walk.tap_key("Escape");
  walk.queued.push_back([](Input& in) { in.press_button(1); });
  walk.queued.push_back([](Input& in) { in.release_button(1); });
  auto* rifle = g.find("Player/View/GunView/Rifle")->get<Gun_2>();
  ASSERT_EQ(walk.run([&] { return rifle->Zooming; }, shot_file("zoomed"), 60, 10), 0);
  ASSERT_TRUE(rifle->Zooming);
  Shot zoomed(shot_file("zoomed"));
  // Its right end, in the frame's black corner beyond the lens.
  ViewRect pause = g.find("PauseButton")->get<Button>()->screen_rect();
  Pixel p = zoomed.at(static_cast<int>(pause.x + pause.width - 6),
                      zoomed.h - 1 - static_cast<int>(pause.y + pause.height / 2));
  EXPECT_GT(p.r + p.g + p.b, 400) << "the Pause button over the scope's frame";
}

// The chain's timeline, scripted on the headless screen, clicks the same buttons in a 1280 x 720
// window: Play on the menu, the spotter, the rifle, then level 1 on level select.
TEST(Desktop, TheChainsScriptedClicksLandInTheWindow) {
  if (!in_a_display("TheChainsScriptedClicksLandInTheWindow")) return;
  FolderGame folder;
  Game& g = folder.g;
  ASSERT_TRUE(g.open_scene(g.manifest().start));
  std::string error;
  auto timeline = InputTimeline::load(kGameDir / "input" / "chain.json", error);
  ASSERT_TRUE(timeline) << error;
  timeline->attach(g);
  DesktopOptions o = window_of(120);
  o.after_step = [&] { return g.scene_name() != "Load1"; };
  int rc = run_desktop(g, o);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(g.scene_name(), "Load1");
}

// The shop in the window: an item the cash cannot cover is drawn dimmed, one it covers in its own
// colour, and once it is held to the end it is gone and the button it unlocks is usable.
TEST(Desktop, TheShopsHoldToBuyItemIsLockedThenAffordableThenBought) {
  if (!in_a_display("TheShopsHoldToBuyItemIsLockedThenAffordableThenBought")) return;
  FolderGame folder;
  Game& g = folder.g;
  ASSERT_TRUE(g.open_scene("Shop"));
  // No advert interrupts the walk.
  dynamic_cast<LocalAdvertPlayer&>(ads_service_of(g).backend()).settings().fill.clear();
  WindowWalk walk(g);
  auto colour_of = [](const Shot& s, Vec2 p) {
    return s.at(static_cast<int>(p.x), s.h - 1 - static_cast<int>(p.y));
  };
  auto near = [](Pixel p, Color c) {
    return std::abs(p.r - c.r * 255) < 12 && std::abs(p.g - c.g * 255) < 12 && std::abs(p.b - c.b * 255) < 12;
  };
  const Color button{0.62f, 0.68f, 0.74f, 1};

  int rc = walk.run([] { return true; }, shot_file("shop_locked"), 10);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  const Vec2 item = walk.edge_of("ShopPanel/Item1"), next = walk.edge_of("ShopPanel/NextLevel");
  {
    Shot locked(shot_file("shop_locked"));
    ASSERT_EQ(locked.w, 1280);
    EXPECT_FALSE(near(colour_of(locked, item), button)) << "dimmed while the cash is short";
  }

  change_cash(g, 150);
  ASSERT_EQ(walk.run([] { return true; }, shot_file("shop_affordable"), 10), 0);
  {
    Shot affordable(shot_file("shop_affordable"));
    EXPECT_TRUE(near(colour_of(affordable, item), button)) << "drawn in its colour once the cash covers it";
    EXPECT_FALSE(near(colour_of(affordable, next), button)) << "what it unlocks is still locked";
  }

  // Held for 1.5 s: the pointer goes down on the item, stays, and lets go after the hold is done.
  walk.queued.push_back([item](Input& in) { in.move_pointer(item), in.press_button(0); });
  for (int i = 0; i < 100; ++i) walk.queued.emplace_back();
  walk.queued.push_back([](Input& in) { in.release_button(0); });
  ASSERT_EQ(walk.run([&] { return walk.queued.empty(); }, shot_file("shop_bought"), 300), 0);
  Shot bought(shot_file("shop_bought"));
  const Pixel gone = colour_of(bought, item);
  EXPECT_LT(gone.r + gone.g + gone.b, 40) << "the bought item's control is gone";
  EXPECT_TRUE(near(colour_of(bought, next), button)) << "the next-level button is unlocked";
  EXPECT_EQ(read_key(g.store(), keys::SavedCash), 50);
  EXPECT_TRUE(flag_set(g.store(), keys::NexLev));
}

}  // namespace
}  // namespace sg
