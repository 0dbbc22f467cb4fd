// Background loads: read on a worker, built out of the scene in slices, joined whole at activation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "support/temp_game.hpp"

namespace sg {

/// Says when its moments run, and refers to another object and to a template.
struct LoadProbe : Component {
  struct Created {
    int count = 0;
  };
  SG_FIELDS_BEGIN(LoadProbe);
  SG_FIELD(Handle<SceneObject>, partner);
  SG_FIELD(TemplateRef, shell);
  SG_FIELDS_END();
  void on_created() { ++game().shared<Created>().count; }
};
SG_COMPONENT(LoadProbe);

namespace {

using sg::testkit::kFrame;

/// A level of `rows` roots, each with children, whose probes refer to the root of the next row
/// (so references cross the slices the build is made in) and to a template file.
std::string level(int rows) {
  std::string s = R"({"objects": [)";
  for (int r = 0; r < rows; ++r) {
    s += std::string(r ? "," : "") + R"({"name": "Row)" + std::to_string(r) +
         R"(", "components": [{"class": "LoadProbe", "fields": {"partner": {"ref": "Row)" +
         std::to_string((r + 1) % rows) + R"("}, "shell": {"template": "Shell"}}}], "children": [)";
    for (int c = 0; c < 9; ++c)
      s += std::string(c ? "," : "") + R"({"name": "Part)" + std::to_string(c) + R"("})";
    s += "]}";
  }
  return s + "]}";
}

struct Folder {
  testkit::TempGame t{"background_loads"};
  Folder() {
    t.write("manifest.json", R"({"scenes": ["Menu", "Level", "Broken", "Orphan"], "start": "Menu"})");
    t.write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
    t.write("scenes/Level.json", level(600));  // 6,000 objects
    t.write("scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})");
    t.write("scenes/Orphan.json", R"({"objects": [{"name": "A", "components": [{"class": "LoadProbe",
               "fields": {"shell": {"template": "Missing"}}}]}]})");
    t.write("templates/Shell.json", R"({"name": "Shell", "children": [{"name": "Core"}]})");
  }
  std::unique_ptr<Game> game() const {
    Game::Options o;
    o.game_dir = t.dir;
    auto g = std::make_unique<Game>(o);
    EXPECT_TRUE(g->open_scene("Menu"));
    return g;
  }
};

/// Steps until the load is held or over; the progress seen after each frame.
std::vector<float> run_load(Game& g, SceneLoad& l) {
  std::vector<float> seen;
  for (int i = 0; i < 200 && !l.failed && !l.done && l.progress < 0.9f; ++i) {
    g.step(kFrame);
    seen.push_back(l.progress);
  }
  return seen;
}

TEST(BackgroundLoad, TheLevelIsMadeOverFramesUnseenAndJoinsWhole) {
  Folder f;
  auto g = f.game();
  const size_t menu_objects = g->object_count();
  auto load = g->load_scene_async("Level");
  load->allow_activation = false;
  std::vector<float> seen = run_load(*g, *load);
  // The bar moves: several frames, each one further, then held.
  EXPECT_GE(seen.size(), 5u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::set<float>(seen.begin(), seen.end()).size(), seen.size());
  EXPECT_FLOAT_EQ(load->progress, 0.9f);
  // Made but unseen: the running scene is all there is, and nothing of the level has run.
  EXPECT_EQ(g->object_count(), menu_objects + 6000);
  EXPECT_EQ(g->scene_name(), "Menu");
  EXPECT_NE(g->find("MenuRoot"), nullptr);
  EXPECT_EQ(g->find("Row0"), nullptr);
  EXPECT_EQ(g->shared<LoadProbe::Created>().count, 0);
  for (int i = 0; i < 5; ++i) g->step(kFrame);
  EXPECT_FLOAT_EQ(load->progress, 0.9f);

  load->allow_activation = true;
  g->step(kFrame);
  ASSERT_TRUE(load->done);
  EXPECT_EQ(g->scene_name(), "Level");
  EXPECT_EQ(g->find("MenuRoot"), nullptr);
  EXPECT_EQ(g->object_count(), 6000u);
  EXPECT_EQ(g->shared<LoadProbe::Created>().count, 600);  // every probe created, once
  // References made in different slices found their objects, and the template was read.
  for (int r : {0, 299, 599}) {
    auto* p = g->find("Row" + std::to_string(r))->get<LoadProbe>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->partner.get());
    EXPECT_EQ(p->partner->name(), "Row" + std::to_string((r + 1) % 600));
    ASSERT_TRUE(p->shell);
    EXPECT_EQ(p->shell->root.children.size(), 1u);
  }
}

TEST(BackgroundLoad, TheSameLoadTakesTheSameFrames) {
  Folder f;
  std::vector<float> first;
  for (int run = 0; run < 2; ++run) {
    auto g = f.game();
    auto load = g->load_scene_async("Level");
    std::vector<float> seen;
    for (int i = 0; i < 200 && !load->done; ++i) {
      g->step(kFrame);
      seen.push_back(load->progress);
    }
    ASSERT_TRUE(load->done);
    if (run == 0) first = seen;
    EXPECT_EQ(seen, first);
  }
}

TEST(BackgroundLoad, AFailedLoadLeavesTheSceneWholeWithOneLine) {
  Folder f;
  for (const char* scene : {"Broken", "Orphan", "Nowhere"}) {
    SCOPED_TRACE(scene);
    auto g = f.game();
    const size_t objects = g->object_count(), lines = g->log().lines().size();
    auto load = g->load_scene_async(scene);
    for (int i = 0; i < 5; ++i) g->step(kFrame);
    EXPECT_TRUE(load->failed);
    EXPECT_FALSE(load->done);
    EXPECT_EQ(g->scene_name(), "Menu");
    EXPECT_NE(g->find("MenuRoot"), nullptr);
    EXPECT_EQ(g->object_count(), objects);
    ASSERT_EQ(g->log().lines().size(), lines + 1);
    EXPECT_EQ(g->log().lines().back(), load->error);
    EXPECT_EQ(load->error.rfind(std::string("scene \"") + scene + "\" was not loaded: ", 0), 0u)
        << load->error;
  }
}

TEST(BackgroundLoad, AStoppedLoadTakesItsObjectsAway) {
  Folder f;
  for (int frames : {0, 1, 3, 10}) {  // while reading, making objects, setting values, held
    SCOPED_TRACE(frames);
    auto g = f.game();
    const size_t objects = g->object_count();
    auto load = g->load_scene_async("Level");
    load->allow_activation = false;
    for (int i = 0; i < frames; ++i) g->step(kFrame);
    load->cancelled = true;
    g->step(kFrame);
    EXPECT_EQ(g->object_count(), objects);
    EXPECT_EQ(g->scene_name(), "Menu");
    EXPECT_EQ(g->shared<LoadProbe::Created>().count, 0);
    load->allow_activation = true;
    g->step(kFrame);
    EXPECT_FALSE(load->done);
  }
  // A game that ends while its load is being read waits for the reader, and nothing is left over.
  auto g = f.game();
  g->load_scene_async("Level");
  g.reset();
}

TEST(BackgroundLoad, InRealTimeTheLevelStillComesWhole) {
  Folder f;
  auto g = f.game();
  g->set_load_pacing(LoadPacing::RealTime);
  auto load = g->load_scene_async("Level");
  // Frames here take no time: give the reader the time a frame of the window would. A frame that
  // made objects or set values leaves the switch to the next one, so no frame does both.
  for (int i = 0; i < 3000 && !load->done; ++i) {
    const float before = load->progress;
    g->step(kFrame);
    if (load->done) {
      EXPECT_GE(before, 0.9f) << "the level went live in a frame that was still making it";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(load->done);
  EXPECT_EQ(g->object_count(), 6000u);
  EXPECT_EQ(g->shared<LoadProbe::Created>().count, 600);
}

TEST(Templates, TheCacheIsSharedWithTheLoadingThread) {
  // The frame's thread asks for the template while the worker reads the level that uses it: both
  // end up with the one copy.
  Folder f;
  auto g = f.game();
  auto load = g->load_scene_async("Level");
  TemplateRef mine;
  while (!load->done) {
    if (!mine) mine = g->load_template("Shell");
    g->step(kFrame);
  }
  ASSERT_TRUE(mine);
  EXPECT_EQ(g->find("Row0")->get<LoadProbe>()->shell, mine);

  // Two threads asking at once get the same template.
  auto h = f.game();
  TemplateRef a, b;
  std::thread other([&] { a = h->load_template("Shell"); });
  b = h->load_template("Shell");
  other.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace sg
