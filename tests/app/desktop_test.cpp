// Opens the real window (under Xvfb, or SDL's offscreen driver where there is no X server), renders
// a small scene with a crosshair drawn in the GUI pass, saves a screenshot and checks its pixels.
#include "app/desktop.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/runtime/game.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"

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

struct Pixel {
  int r, g, b;
};

TEST(Desktop, RendersAScreenshotWithTheCrosshairAtTheCentre) {
  const char* child = std::getenv("SG_DESKTOP_CHILD");
  if (!child && !std::getenv("DISPLAY")) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0) {
      // Run this very test again inside a virtual X server.
      std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
      std::string cmd = "SG_DESKTOP_CHILD=1 xvfb-run -a -s '-screen 0 1280x720x24' '" + self +
                        "' --gtest_filter=Desktop.RendersAScreenshotWithTheCrosshairAtTheCentre";
      int rc = std::system(cmd.c_str());
      ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "the test under xvfb-run failed: " << rc;
      return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Mesa's software driver is unloaded when the window closes, and the leak checker then cannot
  // name the module its few leaks came from; pinning it keeps them matched by the suppressions.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);

  auto file = std::filesystem::temp_directory_path() / ("sg_desktop_" + std::to_string(getpid()) + ".png");
  Game g;
  build_scene(g);
  DesktopOptions o;
  o.width = 640, o.height = 360;
  o.screenshot = file.string();
  o.frames = 3;
  o.hidden = true;
  int rc = run_desktop(g, o);
  if (rc == 2 && std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no window can be opened here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(g.time().frame_count, 3u);

  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 360);
  auto at = [&](int x, int y) {
    const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
    return Pixel{p[0], p[1], p[2]};
  };
  Pixel centre = at(w / 2, h / 2), corner = at(5, h - 5), box = at(w / 2 + 60, h / 2 + 60);
  EXPECT_GT(centre.r, 180) << "crosshair red expected at the centre";
  EXPECT_LT(centre.g, 90);
  EXPECT_GT(box.g, 60) << "the green box around it";
  EXPECT_LT(box.r, 60);
  EXPECT_GT(corner.b, 100) << "the camera's blue background in the corner";
  EXPECT_LT(corner.r, 50);
  // Text was drawn: the label's corner of the screen holds light pixels.
  int light = 0;
  for (int y = 8; y < 50; ++y)
    for (int x = 8; x < 200; ++x) light += at(x, y).r > 200 && at(x, y).g > 200 && at(x, y).b > 200;
  EXPECT_GT(light, 20);
  stbi_image_free(px);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace sg
