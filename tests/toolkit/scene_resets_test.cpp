/*
 * Checks components that clean up a scene when it starts, by removing or hiding tagged objects,
 * and one that stops a rigid body whenever its object is activated. The clearers are run from
 * their table, and a second table here gives the expected outcome for each. Objects that may be
 * destroyed are followed through handles, which turn false once the object is gone.
 */
#include "toolkit/scene_resets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/colliders.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::case_named;
using testkit::for_each_member;
using testkit::kFrame;

/// Which of three objects tagged with the row's tag (and one of another tag) are left, and how.
struct ClearCase {
  // Has to match the name of a row in the clearers' table; a row with no match fails the test.
  const char* name;
  bool self_gone;                 // the clearer's own (untagged) object
  std::vector<bool> tagged_left;  // the three tagged objects: still there and active
};
// clang-format off
const ClearCase kCases[] = {
  {.name = "destroyTag",        .self_gone = true,  .tagged_left = {true, true, true}},
  {.name = "destroytagonstart", .self_gone = false, .tagged_left = {false, true, true}},
  {.name = "DestroyTag_r",      .self_gone = false, .tagged_left = {false, false, false}},
  {.name = "DisableTag_",       .self_gone = false, .tagged_left = {false, false, false}},
};
// clang-format on

TEST(TagClearers, EachRowClearsWhatItReaches) {
  for_each_member<TagClearer, kTagClearers>([&]<class C>(const TagClearRow& row) {
    SCOPED_TRACE(row.name);
    const ClearCase* c = case_named(kCases, row.name);
    ASSERT_NE(c, nullptr);
    Game g;
    // Handles and not references, because a clearer may destroy these objects before they are
    // checked.
    std::vector<Handle<SceneObject>> tagged;
    for (int i = 0; i < 3; ++i) {
      SceneObject& o = g.create_object("Tagged" + std::to_string(i));
      o.set_tag(row.tag);
      tagged.emplace_back(&o);
    }
    SceneObject& other = g.create_object("Other");
    other.set_tag("Untagged");
    SceneObject& self = g.create_object("Clearer");
    Handle<SceneObject> self_h(&self);
    self.add<C>();
    // Two frames, so that clearing done in the first frame has fully taken effect before anything
    // is read.
    g.step(kFrame);
    g.step(kFrame);
    EXPECT_EQ(!self_h, c->self_gone);
    for (size_t i = 0; i < 3; ++i) {
      // The handle is tested first, since a destroyed object must not be dereferenced.
      bool left = tagged[i] && tagged[i]->active_self();
      EXPECT_EQ(left, c->tagged_left[i]) << i;
      // Tells destroying from hiding. With destroyTag_r's kind of row a cleared object's handle is
      // dead; where the row does not destroy, the handle must stay alive although the object is
      // inactive.
      EXPECT_EQ(static_cast<bool>(tagged[i]), !row.destroy || c->tagged_left[i])
          << "destroyed or only deactivated";
    }
    EXPECT_TRUE(other.active_self());
  });
}

TEST(TagClearers, ATagNothingCarriesClearsNothingAndTheOwnTagCounts) {
  Game g;
  SceneObject& music = g.create_object("Music");
  music.set_tag("music");
  Handle<SceneObject> h(&music);
  music.add<TagClearer<"destroyTag">>();  // carries the tag itself: always goes
  // No object with the clearer's tag exists in this game, so nothing is removed, the clearer's own
  // object included.
  SceneObject& lone = g.create_object("Lone");
  lone.add<TagClearer<"DestroyTag_r">>();
  g.step(kFrame);
  EXPECT_FALSE(h);
  EXPECT_TRUE(lone.active_self());
}

TEST(ReserRig, StopsTheBodyEachTimeItsObjectComesBack) {
  Game g;
  SceneObject& o = g.create_object("Ball");
  o.add<SphereCollider>();
  RigidBody& rb = o.add<RigidBody>();
  o.add<reserRig>();
  g.step(kFrame);
  // Set after the first frame, so the body really has speed that the later activation must take
  // away.
  rb.set_velocity({3, 0, 0});
  rb.set_angular_velocity({0, 2, 0});
  g.step(kFrame);
  // No step follows, so the body must be stopped during the activation itself; a frame later would
  // be too late for the checks below.
  o.set_active(false);
  o.set_active(true);
  EXPECT_EQ(rb.velocity().length(), 0.0f);
  EXPECT_EQ(rb.angular_velocity().length(), 0.0f);

  // A second game has its own log, so the last line can only come from the bare object. The log is
  // checked for being empty first, because back() needs an element.
  Game g2;
  SceneObject& bare = g2.create_object("Bare");
  bare.add<reserRig>();
  g2.step(kFrame);
  ASSERT_FALSE(g2.log().lines().empty());
  EXPECT_NE(g2.log().lines().back().find("rb: its object has no RigidBody"), std::string::npos);
}

}  // namespace
}  // namespace sg
