#include "app/shot_report.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "core/gun_2.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A rifle with nothing to reload from flips between ready and reload requested every frame, as its
// rules say; the report says so once, and speaks again when something changes.
TEST(ShotReport, AFlippingRifleIsReportedOnce) {
  Game g;
  Template t;
  t.root.name = "Rifle";
  t.root.with<ClipPlayer>([](ClipPlayer& p) {
    for (const char* name : {"Idle", "Shoot", "Reload", "Bolt"}) {
      AnimClip c;
      c.name = name;
      c.length = 0.5f;
      p.add_clip(c);
    }
  });
  t.root.with<Gun_2>(
      [](Gun_2& gun) { gun.InfinityAmmo = false, gun.AmmoPack = 0, gun.Clip = 0, gun.AmmoIn = 0; });
  SceneObject& rifle = g.spawn(t, {}, {});
  std::ostringstream out;
  ShotReport report(g, out);
  for (int i = 0; i < 60; ++i) g.step(1 / 60.0f);
  auto lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 3u) << out.str();
  EXPECT_NE(lines[0].find("ready -> reload requested"), std::string::npos);
  EXPECT_NE(lines[1].find("reload requested -> ready"), std::string::npos);
  EXPECT_NE(lines[2].find("flips between ready and reload requested every frame (reserve 0)"),
            std::string::npos);

  rifle.get<Gun_2>()->AmmoPack = 10;  // something to reload from: the report speaks again
  for (int i = 0; i < 3; ++i) g.step(1 / 60.0f);
  EXPECT_NE(out.str().find("reload requested -> reloading"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace sg
