/*
 * Checks the path from cameras and renderers to the record of what is drawn. The first tests
 * convert between screen pixels with a depth and world points, then choose and order cameras. The
 * others place meshes before a camera, step the game once to build the record, and read its items
 * back from presentation_of. Changes to transforms, materials or enabled flags are therefore made
 * before the step whose result is examined.
 */
#include "platform/presentation/camera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/presentation/render.hpp"
#include "support/configure.hpp"

namespace sg {
namespace {

void expect_near(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Camera, ScreenAndWorldRoundTrip) {
  struct Case {
    Vec3 position, euler;
    float fov;
    ViewRect viewport;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 60, {0, 0, 1, 1}},
      {{3, 1.5f, -7}, {10, 35, 0}, 25, {0, 0, 1, 1}},
      {{-2, 4, 9}, {-30, 200, 15}, 90, {0.5f, 0.25f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    Game g;
    SceneObject& o = g.create_object("cam");
    o.transform().set_pose(c.position, Quat::euler(c.euler));
    Camera& cam = o.add<Camera>();
    cam.field_of_view = c.fov;
    cam.viewport = c.viewport;
    // Each point is pixel x, pixel y and depth. Some lie outside the third camera's smaller
    // rectangle, and the conversion must still be reversible there.
    for (Vec3 p : {Vec3{960, 540, 10}, Vec3{13, 1071, 0.5f}, Vec3{1900, 20, 800}}) {
      // The tolerance grows with depth because float error does: 0.02 up to depth 50, and 0.02 *
      // 800 / 50 = 0.32 for the farthest point.
      expect_near(cam.world_to_screen(cam.screen_to_world(p)), p, 0.02f * std::max(1.0f, p.z / 50));
    }
    // The middle of the camera's rectangle lies on its forward axis; depth 0 is the camera itself.
    ViewRect r = cam.pixel_rect();
    Vec3 mid{r.x + r.width / 2, r.y + r.height / 2, 0};
    expect_near(cam.screen_to_world(mid), c.position, 1e-4f);
    expect_near(cam.screen_to_world({mid.x, mid.y, 5}), c.position + o.transform().forward() * 5, 1e-3f);
  }
}

TEST(Camera, FieldOfViewSetsTheEdgeOfTheScreen) {
  Game g;
  // A screen twice as wide as high shows that the field of view is vertical: at depth 1 the top
  // edge is tan 45 = 1 unit up, and the right edge 1 * 2 = 2 units across.
  screen_of(g).set_resolution(1000, 500, false);
  Camera& cam = g.create_object("cam").add<Camera>();
  cam.field_of_view = 90;  // the top edge is 45 degrees up: at depth 1 it is 1 unit high
  expect_near(cam.screen_to_world({500, 500, 1}), {0, 1, 1}, 1e-5f);
  expect_near(cam.screen_to_world({1000, 250, 1}), {2, 0, 1}, 1e-5f);  // aspect 2
  // A point behind the camera still has a screen position (mirrored) and a negative depth.
  EXPECT_LT(cam.world_to_screen({0, 0, -5}).z, 0);
}

TEST(Camera, MainCameraAndDrawingOrder) {
  Game g;
  Camera& a = g.create_object("a").add<Camera>();
  a.depth = 5;
  Camera& b = g.create_object("b").add<Camera>();
  b.depth = -1;
  EXPECT_EQ(main_camera(g), &b);  // lowest depth when none is tagged
  // The tag outranks depth for the main camera, so a wins with depth 5 against -1. The drawing
  // order ignores the tag, which is why b stays at the front of the list.
  a.object().set_tag("MainCamera");
  EXPECT_EQ(main_camera(g), &a);
  EXPECT_EQ(cameras(g).front(), &b);
  a.set_enabled(false);
  EXPECT_EQ(main_camera(g), &b);
  EXPECT_EQ(cameras(g).size(), 1u);
}

TEST(Renderers, DrawRecordHonoursFlagsAndView) {
  Game g;
  g.create_object("cam").add<Camera>();
  // The return type is written out because a lambda would otherwise deduce a copy of the
  // component, and the flags set below would not reach the one in the game.
  auto renderer = [&](const char* name, Vec3 pos) -> MeshRenderer& {
    SceneObject& o = g.create_object(name);
    o.transform().set_position(pos);
    auto& r = o.add<MeshRenderer>();
    testing::configure(r, {{"mesh", testing::asset("builtin:cube")}});
    return r;
  };
  MeshRenderer& front = renderer("front", {0, 0, 10});
  MeshRenderer& behind = renderer("behind", {0, 0, -10});
  MeshRenderer& off = renderer("off", {0, 0, 12});
  MeshRenderer& hidden = renderer("hidden", {0, 0, 14});
  off.set_enabled(false);
  hidden.object().set_active(false);
  SceneObject& lamp = g.create_object("lamp");
  lamp.add<Light>().set_enabled(false);
  g.step(1 / 60.0f);
  Presentation& p = presentation_of(g);
  ASSERT_EQ(p.passes().size(), 1u);
  // Four renderers exist but one item remains: one is behind the camera, one is disabled, and one
  // sits on an inactive object.
  ASSERT_EQ(p.items().size(), 1u);
  EXPECT_EQ(p.items()[0].renderer, &front);
  EXPECT_TRUE(front.is_visible());
  EXPECT_FALSE(behind.is_visible());
  EXPECT_TRUE(p.lights().empty());
}

// Renderers are drawn in the order they were enabled; many leaving at once keeps the order of the
// rest, and one enabled again is drawn last.
TEST(Renderers, DrawOrderStandsWhenRenderersLeave) {
  Game g;
  g.create_object("cam").add<Camera>();
  std::vector<MeshRenderer*> rs;
  for (int i = 0; i < 6; ++i) {
    SceneObject& o = g.create_object("r" + std::to_string(i));
    o.transform().set_position({0, 0, 5.0f + static_cast<float>(i)});
    rs.push_back(&o.add<MeshRenderer>());
    testing::configure(*rs.back(), {{"mesh", testing::asset("builtin:cube")}});
  }
  // Leaves 1 and 5 in their old order; enabling 2 again appends it, giving 1, 5, 2. Depth plays no
  // part in that order: r5 at z 10 comes before r2 at z 7.
  for (int i : {0, 2, 3, 4}) rs[static_cast<size_t>(i)]->set_enabled(false);
  rs[2]->set_enabled(true);
  g.destroy(rs[1]->object());
  g.step(1 / 60.0f);
  std::vector<const Component*> drawn;
  for (const DrawItem& d : presentation_of(g).items()) drawn.push_back(d.renderer);
  EXPECT_EQ(drawn, (std::vector<const Component*>{rs[1], rs[5], rs[2]}));  // r1 goes at the frame's end
  g.step(1 / 60.0f);
  drawn.clear();
  for (const DrawItem& d : presentation_of(g).items()) drawn.push_back(d.renderer);
  EXPECT_EQ(drawn, (std::vector<const Component*>{rs[5], rs[2]}));
  EXPECT_EQ(presentation_of(g).mesh_renderers(), (std::vector<MeshRenderer*>{rs[5], rs[2]}));
}

TEST(Renderers, OwnMaterialLeavesTheSharedOneAlone) {
  Game g;
  g.create_object("cam").add<Camera>();
  Value mat = Value::map(
      {{"name", Value::of("Paint")}, {"color", Value::list({Value::of(1), Value::of(0), Value::of(0)})}});
  std::vector<MeshRenderer*> rs;
  for (float z : {5.0f, 6.0f}) {
    SceneObject& o = g.create_object("r");
    o.transform().set_position({0, 0, z});
    rs.push_back(&o.add<MeshRenderer>());
    testing::configure(*rs.back(), {{"mesh", testing::asset("builtin:sphere")}, {"material", mat}});
  }
  // Must be checked before own_material is called, since that call gives the first renderer a
  // material of its own and the two pointers then differ.
  EXPECT_EQ(rs[0]->material, rs[1]->material);  // one named material
  rs[0]->own_material().color = Color{0, 1, 0, 1};
  g.step(1 / 60.0f);
  const auto& items = presentation_of(g).items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].color, (Color{0, 1, 0, 1}));
  // The colour was given as three numbers, so its alpha is filled in as 1.
  EXPECT_EQ(items[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(rs[1]->shared_material().color, (Color{1, 0, 0, 1}));
}

// Renderers keep their world bounds and matrix while they stand still: every kind of move, of the
// renderer or above it, and a new mesh, must reach the next draw record.
TEST(Renderers, KeptBoundsFollowEveryMove) {
  Game g;
  g.create_object("cam").add<Camera>();
  SceneObject& parent = g.create_object("parent");
  SceneObject& child = g.create_object("child");
  child.transform().set_parent(&parent.transform());
  SceneObject& loose = g.create_object("loose");  // a root with nothing below: moves take a shortcut
  MeshRenderer& in_tree = child.add<MeshRenderer>();
  MeshRenderer& root = loose.add<MeshRenderer>();
  for (MeshRenderer* r : {&in_tree, &root})
    testing::configure(*r, {{"mesh", testing::asset("builtin:cube")}});
  parent.transform().set_position({0, 0, 10});
  loose.transform().set_position({2, 0, 10});

  struct Case {
    const char* what;
    std::function<void()> move;
    bool child_seen, loose_seen;
  };
  // The moves add up: each case starts from the state the one before it left, so reordering or
  // removing one changes what the later ones should see.
  const std::vector<Case> cases{
      {"still", [] {}, true, true},
      {"parent behind the camera",
       [&] {
         parent.transform().set_position({0, 0, -10});
       },
       false, true},
      {"parent back",
       [&] {
         // The parent is a root, so local and world position mean the same place; using the other
         // setter here checks that both refresh the child's kept bounds.
         parent.transform().set_local_position({0, 0, 10});
       },
       true, true},
      {"child's own offset",
       [&] {
         child.transform().set_local_position({1, 2, 0});
       },
       true, true},
      {"parent turned",
       [&] {
         parent.transform().rotate({0, 90, 0});
       },
       true, true},
      {"parent scaled",
       [&] {
         // Nothing on the child itself changes, yet its world scale becomes 3, so its radius must
         // triple and its offset from the parent must grow too.
         parent.transform().set_local_scale({3, 3, 3});
       },
       true, true},
      {"loose root moved behind",
       [&] {
         loose.transform().set_position({2, 0, -10});
       },
       true, false},
      {"loose root back",
       [&] {
         loose.transform().set_position({2, 0, 10});
       },
       true, true},
      {"new mesh", [&] { in_tree.mesh = assets_of(g).ref<Mesh>("builtin:sphere"); }, true, true},
      // Out of the tree with its local pose, it stands by the camera, in its near plane.
      {"child taken out of the tree", [&] { child.transform().set_parent(nullptr, false); }, false, true},
  };
  for (const Case& c : cases) {
    c.move();
    g.step(1 / 60.0f);
    for (MeshRenderer* r : {&in_tree, &root}) {
      const Transform& t = r->transform();
      Vec3 center;
      float radius;
      r->world_bounds(center, radius);
      Vec3 s = t.lossy_scale();
      expect_near(center, t.transform_point(r->mesh->bounds_center()), 1e-4f);
      // A sphere has one radius, so it takes the largest axis scale in order to cover the mesh:
      // scales of 1, -3 and 2 would give 3 times the mesh radius. The absolute value keeps a
      // mirrored axis from being ignored.
      EXPECT_NEAR(radius,
                  r->mesh->bounds_radius() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}),
                  1e-4f)
          << c.what;
      const Mat4 world = t.world_matrix();
      // A renderer out of view has no item, so this loop may compare nothing; the visibility
      // checks below cover that case.
      for (const DrawItem& d : presentation_of(g).items())
        if (d.renderer == r) {
          // Compares the 16 numbers exactly, with no tolerance, so a kept matrix that is even
          // slightly out of date fails.
          EXPECT_TRUE(std::equal(d.world.m, d.world.m + 16, world.m)) << c.what;
        }
    }
    EXPECT_EQ(in_tree.is_visible(), c.child_seen) << c.what;
    EXPECT_EQ(root.is_visible(), c.loose_seen) << c.what;
  }
}

}  // namespace
}  // namespace sg
