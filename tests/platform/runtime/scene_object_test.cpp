/*
 * Drives the scene graph through a real Game: poses under a turned and scaled parent, activation
 * passing down the hierarchy, component lookup, messages sent by name, and handles. Objects come
 * from create_object or spawn, so the tests hold plain references into the Game they declare
 * first. Handlers and recorders append text to a log owned by the test, and comparing the whole
 * log checks the order of the calls as well as their number. Tests that destroy something step the
 * game once before looking at the result.
 */
#include "platform/runtime/scene_object.hpp"

#include <gtest/gtest.h>

#include "support/recorder.hpp"

namespace sg {
namespace {

using testkit::kFrame;
using testkit::vec_near;

// Compares by the angle between the two rotations rather than component by component.
bool quat_near(Quat a, Quat b) { return angle(a, b) < 0.01f; }

// ----- Transforms

struct Transforms : ::testing::Test {
  // Must stay the first member: members are initialised in declaration order, and the two
  // references below bind to objects that g creates.
  Game g;
  Transform& parent = g.create_object("P").transform();
  Transform& child = g.create_object("C").transform();
  void SetUp() override {
    parent.set_position({1, 2, 3});
    parent.set_rotation(Quat::euler({0, 90, 0}));
    parent.set_local_scale({2, 2, 2});
  }
};

TEST_F(Transforms, LocalAndWorldPoseThroughTheHierarchy) {
  // Passing false keeps the local pose instead of the world pose, so the child's local scale of 1
  // shows up as 2 in lossy_scale.
  child.set_parent(&parent, false);
  child.set_local_position({0, 0, 1});
  // Parent turned 90 degrees about Y: its forward (+Z) points to world +X; scale 2.
  EXPECT_TRUE(vec_near(parent.forward(), {1, 0, 0}));
  EXPECT_TRUE(vec_near(parent.right(), {0, 0, -1}));
  EXPECT_TRUE(vec_near(parent.up(), {0, 1, 0}));
  // Local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and added to the parent's (1, 2,
  // 3).
  EXPECT_TRUE(vec_near(child.position(), {3, 2, 3}));
  EXPECT_TRUE(vec_near(child.lossy_scale(), {2, 2, 2}));
  child.set_position({1, 2, 5});  // world 2 units along parent's -right = local x = -1
  EXPECT_TRUE(vec_near(child.local_position(), {-1, 0, 0}));
  parent.set_position({0, 0, 0});  // moving the parent moves the child (cached world pose refreshed)
  // Local (-1, 0, 0) is scaled to (-2, 0, 0), which the 90 degree turn takes to world (0, 0, 2).
  EXPECT_TRUE(vec_near(child.position(), {0, 0, 2}));
  EXPECT_TRUE(vec_near(parent.inverse_transform_point(child.position()), child.local_position()));
}

TEST_F(Transforms, ReparentingKeepsTheWorldPose) {
  child.set_position({5, 0, 0});
  child.set_rotation(Quat::euler({10, 20, 30}));
  Transform& grand = g.create_object("G").transform();
  grand.set_parent(&parent, false);
  grand.set_local_position({0, 1, 0});
  grand.set_local_rotation(Quat::euler({0, 0, 45}));
  // The moves are chained: each pass starts from the parent set by the pass before, so an error in
  // one conversion would carry into the next. The cast is needed because a braced list must hold a
  // single type, and a bare nullptr has its own.
  for (Transform* to : {&parent, &grand, static_cast<Transform*>(nullptr)}) {
    child.set_parent(to);
    EXPECT_TRUE(vec_near(child.position(), {5, 0, 0}));
    EXPECT_TRUE(quat_near(child.rotation(), Quat::euler({10, 20, 30})));
    // Both parents have a world scale of 2, so the child's local scale has to become 0.5 for this
    // to hold.
    EXPECT_TRUE(vec_near(child.lossy_scale(), {1, 1, 1}));
  }
  EXPECT_EQ(child.parent(), nullptr);
  // A loop is refused.
  grand.set_parent(nullptr);
  parent.set_parent(&grand);
  // parent now hangs below grand, so this call would close the loop and must leave grand a root.
  grand.set_parent(&parent);
  EXPECT_EQ(grand.parent(), nullptr);
}

TEST_F(Transforms, TurnsLookAtAndRotateAround) {
  Transform& t = child;
  t.set_position({0, 0, 0});
  t.rotate({0, 90, 0});  // own axes
  EXPECT_TRUE(vec_near(t.forward(), {1, 0, 0}));
  t.rotate({1, 0, 0}, 90, Space::Self);  // pitch about own right (now world -Z): forward goes down
  EXPECT_TRUE(vec_near(t.forward(), {0, -1, 0}));
  t.set_rotation(Quat::identity());
  t.rotate({0, 90, 0});
  t.rotate({0, 0, 1}, 90, Space::World);  // about world Z: forward +X turns to +Y
  EXPECT_TRUE(vec_near(t.forward(), {0, 1, 0}));

  // Under a turned parent the self/world distinction shows.
  child.set_parent(&parent, false);
  child.set_local_rotation(Quat::identity());
  child.rotate({0, 90, 0}, Space::Self);
  EXPECT_TRUE(vec_near(child.forward(), {0, 0, -1}));
  child.set_local_rotation(Quat::identity());
  // The parent is turned about Y only, so its up is still world Y and this ends where the Self
  // turn did. The X pitch below is the case that separates the two: about the child's own right it
  // would point forward down.
  child.rotate({0, 90, 0}, Space::World);
  EXPECT_TRUE(vec_near(child.forward(), {0, 0, -1}));
  child.set_local_rotation(Quat::identity());
  child.rotate({1, 0, 0}, 90, Space::World);  // world X pitch of a forward along +X changes nothing
  EXPECT_TRUE(vec_near(child.forward(), {1, 0, 0}));
  child.set_parent(nullptr);

  t.set_position({1, 0, 0});
  t.set_rotation(Quat::identity());
  // The turn applies to the position, (1, 0, 0) to (0, 0, -1), and to the orientation as well, so
  // forward goes from +Z to +X.
  t.rotate_around({0, 0, 0}, {0, 1, 0}, 90);
  EXPECT_TRUE(vec_near(t.position(), {0, 0, -1}));
  EXPECT_TRUE(vec_near(t.forward(), {1, 0, 0}));

  t.set_position({0, 0, 0});
  t.look_at({0, 0, -5});
  EXPECT_TRUE(vec_near(t.forward(), {0, 0, -1}));
  EXPECT_TRUE(vec_near(t.up(), {0, 1, 0}));
  t.look_at({3, 4, 0});
  EXPECT_TRUE(vec_near(t.forward(), {0.6f, 0.8f, 0}));
  Vec3 before = t.forward();
  t.look_at(t.position());  // no direction: unchanged
  EXPECT_TRUE(vec_near(t.forward(), before));
  // The direction is parallel to world up here, so their cross product is zero and cannot supply
  // the sideways axis.
  t.look_at({0, 10, 0});  // straight up: still a valid rotation
  EXPECT_TRUE(vec_near(t.forward(), {0, 1, 0}));
}

TEST_F(Transforms, ChildOrderAndPaths) {
  SceneObject& a = g.create_object("A", &parent.object());
  SceneObject& b = g.create_object("B", &parent.object());
  SceneObject& m = g.create_object("Muzzle", &b);
  EXPECT_EQ(parent.child(0).object().name(), "A");
  b.transform().set_sibling_index(0);
  EXPECT_EQ(parent.child(0).object().name(), "B");
  EXPECT_EQ(a.transform().sibling_index(), 1u);
  // find takes a path relative to the transform it is called on and leaves out that transform's
  // own name, while path() starts with the name of the root.
  EXPECT_EQ(parent.find("B/Muzzle"), &m.transform());
  EXPECT_EQ(parent.find("B/Nope"), nullptr);
  EXPECT_EQ(m.path(), "P/B/Muzzle");
  EXPECT_EQ(&m.transform().root(), &parent);
}

// ----- Activation and components

TEST(SceneObjects, ActiveSelfAndInHierarchy) {
  Game g;
  testkit::Log log;
  SceneObject& top = g.create_object("Top");
  SceneObject& mid = g.spawn(testkit::recorder_template("Mid", &log), {}, {}, &top);
  SceneObject& low = g.spawn(testkit::recorder_template("Low", &log), {}, {}, &mid);
  // Drops whatever the spawns logged, so that only the switches below are compared.
  log.clear();
  mid.set_active(false);
  EXPECT_FALSE(low.active_in_hierarchy());
  EXPECT_TRUE(low.active_self());
  low.set_active(false);
  top.set_active(false);
  mid.set_active(true);  // still under an inactive parent
  EXPECT_FALSE(mid.active_in_hierarchy());
  top.set_active(true);
  EXPECT_TRUE(mid.active_in_hierarchy());
  EXPECT_FALSE(low.active_in_hierarchy());
  // Only changes of the effective state are logged. Switching low and top off adds nothing because
  // low and mid were already inactive through mid, and mid's own switch adds nothing while top is
  // off. Low stays silent at the end because its own flag is off.
  EXPECT_EQ(log, (testkit::Log{"Mid.disabled", "Low.disabled", "Mid.enabled"}));  // parents first
  // Moving under an inactive parent deactivates.
  low.set_active(true);
  low.transform().set_parent(nullptr);
  EXPECT_TRUE(low.active_in_hierarchy());
  top.set_active(false);
  low.transform().set_parent(&top.transform());
  EXPECT_FALSE(low.active_in_hierarchy());
}

TEST(SceneObjects, ComponentsByClassAndLayer) {
  struct Base : Component {};
  struct Derived : Base {};
  struct Other : Component {};
  Game g;
  SceneObject& o = g.create_object("O");
  Derived& d = o.add<Derived>();
  Base& b = o.add<Base>();
  EXPECT_EQ(o.get<Base>(), &d);  // derived classes count, first one wins
  EXPECT_EQ(o.get_all<Base>().size(), 2u);
  EXPECT_EQ(o.get<Other>(), nullptr);
  // The Derived was added first, yet this lookup passes over it, unlike the template form above.
  EXPECT_EQ(o.get(class_info_of<Base>()), &b);  // exact class
  SceneObject& kid = g.create_object("K", &o);
  Other& other = kid.add<Other>();
  EXPECT_EQ(o.get_in_children<Other>(), &other);
  EXPECT_EQ(kid.get_in_parent<Derived>(), &d);
  kid.set_active(false);
  EXPECT_EQ(o.get_in_children<Other>(), nullptr);
  EXPECT_EQ(o.get_in_children<Other>(true), &other);
  EXPECT_EQ(g.find_component<Other>(), nullptr);
  // The layer is clamped to 31 and not masked: 40 & 31 would give 8.
  o.set_layer(40);
  EXPECT_EQ(o.layer(), 31);
}

// ----- Messages

struct Hearer : Component {
  // Points to a log owned by the test. It has to be set right after add, because say writes
  // through it.
  std::vector<std::string>* log = nullptr;
  void say(const std::string& s) { log->push_back(object().name() + ":" + s); }
  // The cast cuts the fraction off, so 12.5 is logged as 12.
  void Damage(float f) { say("Damage " + std::to_string(static_cast<int>(f))); }
  void Count(int i) { say("Count " + std::to_string(i)); }
  void Text(std::string s) { say("Text " + s); }
  void Target(SceneObject* o) { say("Target " + (o ? o->name() : std::string("none"))); }
  void Action() { say("Action"); }
  void Aim(Vec2 v) {
    say("Aim " + std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)));
  }
  void Push(Vec3 v) {
    say("Push " + std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + "," +
        std::to_string(static_cast<int>(v.z)));
  }
  // Ties each message name to a member function, whose parameter type decides which arguments are
  // delivered and which are widened first.
  static void describe(ClassBuilder<Hearer>& c) {
    c.action("Aim", &Hearer::Aim)
        .action("Push", &Hearer::Push)
        .action("Damage", &Hearer::Damage)
        .action("Count", &Hearer::Count)
        .action("Text", &Hearer::Text)
        .action("Target", &Hearer::Target)
        .action("Action", &Hearer::Action);
  }
};
// Registers no actions, so it stands among the handlers as a component that messages must pass
// over.
struct Deaf : Component {};

TEST(Messages, DeliveredByNameWithAnArgument) {
  Game g;
  std::vector<std::string> log;
  SceneObject& root = g.create_object("Root");
  SceneObject& mid = g.create_object("Mid", &root);
  SceneObject& leaf = g.create_object("Leaf", &mid);
  // mid gets no Hearer, so a message going upwards has to continue past an object that cannot
  // handle it.
  for (SceneObject* o : {&root, &leaf}) o->add<Hearer>().log = &log;
  leaf.add<Deaf>();
  leaf.add<Hearer>().log = &log;  // both of the leaf's handlers hear it
  struct Case {
    const char* name;
    MessageArg arg;
    bool upwards;
    std::vector<std::string> heard;
  };
  // leaf ends up with two Hearers, so a delivered message is logged twice for it. With upwards
  // set, Root follows once, after the leaf.
  const Case cases[] = {
      {"Damage", 12.5f, false, {"Leaf:Damage 12", "Leaf:Damage 12"}},
      {"Damage", 3, false, {"Leaf:Damage 3", "Leaf:Damage 3"}},  // int widens to float
      {"Count", 7, true, {"Leaf:Count 7", "Leaf:Count 7", "Root:Count 7"}},
      {"Text", std::string("hi"), false, {"Leaf:Text hi", "Leaf:Text hi"}},
      {"Target", &mid, false, {"Leaf:Target Mid", "Leaf:Target Mid"}},
      {"Action", {}, true, {"Leaf:Action", "Leaf:Action", "Root:Action"}},
      {"Aim", Vec2{2, -3}, false, {"Leaf:Aim 2,-3", "Leaf:Aim 2,-3"}},
      {"Push", Vec3{1, 2, 3}, false, {"Leaf:Push 1,2,3", "Leaf:Push 1,2,3"}},
      {"Push", Vec2{4, 5}, false, {"Leaf:Push 4,5,0", "Leaf:Push 4,5,0"}},  // a 2-vector lies in z = 0
      {"Aim", Vec3{1, 2, 3}, false, {}},                                    // but a 3-vector is not cut
      {"Nobody", 1.0f, true, {}},                                           // no handler: nothing, no error
      {"Text", 5.0f, false, {}},  // an argument of the wrong kind is not delivered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    leaf.send_message(c.name, c.arg, c.upwards);
    EXPECT_EQ(log, c.heard);
  }
  log.clear();
  mid.send_message("Action", {}, true);  // starts above the leaf
  EXPECT_EQ(log, (std::vector<std::string>{"Root:Action"}));
  log.clear();
  leaf.set_active(false);
  leaf.send_message("Action");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Name("Damage"), Name(std::string("Dam") + "age"));  // interned: same text, same name
  EXPECT_NE(Name("Damage"), Name("damage"));
}

// A message sent again finds its handlers without a search, and still follows the object's
// components: one a handler adds hears the same send, one destroyed hears no more, and an object with
// more handlers than are kept reaches them all.
struct Grower : Component {
  std::vector<std::string>* log = nullptr;
  // Limits the growth to one Hearer; without it every send would add another and the expected
  // lists would keep getting longer.
  bool grown = false;
  void Damage(float) {
    log->push_back(object().name() + ":Grower");
    // The new Hearer gets its log before this handler returns, so it is ready when the same send
    // reaches it.
    if (!grown) grown = true, object().add<Hearer>().log = log;
  }
  static void describe(ClassBuilder<Grower>& c) { c.action("Damage", &Grower::Damage); }
};

TEST(Messages, SentAgainTheyFollowTheComponentsAsTheyChange) {
  Game g;
  std::vector<std::string> log;
  SceneObject& o = g.create_object("O");
  o.add<Deaf>();
  Hearer& first = o.add<Hearer>();
  first.log = &log;
  o.add<Grower>().log = &log;
  auto damage = [&] {
    log.clear();
    o.send_message(Name("Damage"), 1.0f);
    return log;
  };
  using Heard = std::vector<std::string>;
  EXPECT_EQ(damage(), (Heard{"O:Damage 1", "O:Grower", "O:Damage 1"}));  // the new one hears it too
  EXPECT_EQ(damage(), (Heard{"O:Damage 1", "O:Grower", "O:Damage 1"}));
  EXPECT_EQ(damage(), (Heard{"O:Damage 1", "O:Grower", "O:Damage 1"}));
  g.destroy(first);
  g.step(1 / 60.0f);
  EXPECT_EQ(damage(), (Heard{"O:Grower", "O:Damage 1"}));
  EXPECT_EQ(damage(), (Heard{"O:Grower", "O:Damage 1"}));
  o.add<Hearer>().log = &log;
  // What this logs is wiped by the clear at the start of damage(). Its purpose is to put a
  // different name between two sends of Damage.
  o.send_message(Name("Count"), 2);  // another message in between
  EXPECT_EQ(damage(), (Heard{"O:Grower", "O:Damage 1", "O:Damage 1"}));
  EXPECT_EQ(damage(), (Heard{"O:Grower", "O:Damage 1", "O:Damage 1"}));
}

TEST(Handles, ReadNullAfterTheEndOfTheFrame) {
  Game g;
  SceneObject& o = g.create_object("O");
  Deaf& d = o.add<Deaf>();
  Handle<SceneObject> ho(o);
  Handle<Component> hc(&d);
  Handle<Deaf> hd(d);
  EXPECT_EQ(hc, hd);
  g.destroy(o);
  g.step(kFrame);
  // Destroying the object ends its component too, so handles to either must read null. The
  // condition is false only if all three do.
  EXPECT_FALSE(ho || hc || hd);
  EXPECT_EQ(Handle<SceneObject>(nullptr).get(), nullptr);
}

}  // namespace
}  // namespace sg
