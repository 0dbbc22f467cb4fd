#include "enemies/damage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "enemies/enemy.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigid_body.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"
#include "support/shipped_game.hpp"

namespace sg {
namespace {

using testkit::case_named;
using testkit::for_each_member;

using sg::testkit::kFrame;

using Ddamage_ = Destructible<"Ddamage_">;
using Ddamage_disableComponent = Destructible<"Ddamage_disableComponent">;
using Damage_r_ = Destructible<"Damage_r_">;
using Damage_Disable_anim_pool = Destructible<"Damage_Disable_anim_pool">;
using ExplosiveBarrelScript_Player = Destructible<"ExplosiveBarrelScript_Player">;

/// Records what it is sent, by message.
struct Hearer : Component {
  std::map<std::string, std::vector<float>> got;
  void Damage(float a) { got["Damage"].push_back(a); }
  void PlayerDamage(float a) { got["PlayerDamage"].push_back(a); }
  void Shake(float a) { got["Shake"].push_back(a); }
  static void describe(ClassBuilder<Hearer>& c) {
    c.action("Damage", &Hearer::Damage)
        .action("PlayerDamage", &Hearer::PlayerDamage)
        .action("Shake", &Hearer::Shake);
  }
};

/// On "Damage" runs what the test asks (destroying, releasing or hiding objects mid-blast).
struct Saboteur : Component {
  std::function<void(Saboteur&)> act;
  void Damage(float) {
    if (act) act(*this);
  }
  static void describe(ClassBuilder<Saboteur>& c) { c.action("Damage", &Saboteur::Damage); }
};

SG_COMPONENT(Hearer);
SG_COMPONENT(Saboteur);

struct Stage {
  Game game;
  std::vector<std::string> blasts;  // "centre x: object amount, ..."
  std::vector<std::string> detonated;

  Stage() {
    physics_of(game).set_gravity({0, 0, 0});
    auto& ev = game.shared<DamageEvents>();
    ev.explosion.add([this](const Component&, Vec3 c, const std::vector<BlastHit>& hits) {
      std::string s = std::to_string(static_cast<int>(std::lround(c.x)));
      for (const BlastHit& h : hits) s += " " + h.object->name();
      blasts.push_back(s);
    });
    ev.detonated.add([this](const Component& c, bool first) {
      detonated.push_back(c.object().name() + (first ? "" : " again"));
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
  /// A template whose root carries an explosion of `radius` and `damage`.
  std::shared_ptr<Template> blast(float radius, float damage = 100, float power = 10) {
    auto t = std::make_shared<Template>();
    t->name = t->root.name = "Blast";
    t->root.with<Explosion2>([=](Explosion2& e) {
      e.explosionRadius = radius, e.explosionDamage = damage, e.explosionPower = power,
      e.explosionTimeout = 1;
    });
    return t;
  }
  /// An object with a box collider of `size` at `at`, plus component T.
  template <class T>
  T& thing(const char* name, Vec3 at, Vec3 size = Vec3::one()) {
    SceneObject& o = game.create_object(name);
    o.transform().set_position(at);
    BoxCollider& box = o.add<BoxCollider>();
    box.size = size;
    box.refresh();
    return o.add<T>();
  }
};

TEST(Explosion2, DamageFallsOffFromTheNearestPointOfEachColliderToTheRadius) {
  Stage s;
  // Boxes of 1 along x: the nearest face of the one at x = 3 is 2.5 from the centre.
  struct Case {
    float x;
    float expected;
  } cases[] = {{0, 100}, {3, 50}, {5.5f, 0}, {-1.5f, 80}};
  std::vector<Hearer*> hearers;
  for (const Case& c : cases) hearers.push_back(&s.thing<Hearer>("H", {c.x, 0, 0}));
  SceneObject& parent = s.game.create_object("Parent");
  parent.add<Hearer>();
  SceneObject& child = s.game.create_object("Child", &parent);
  child.transform().set_position({0, 0, 2});
  child.add<BoxCollider>();
  s.thing<Hearer>("Far", {9, 0, 0});  // out of range: hears nothing
  s.game.spawn(*s.blast(5), {0, 0, 0}, {});
  s.frames(1);
  for (size_t i = 0; i < hearers.size(); ++i) {
    SCOPED_TRACE(cases[i].x);
    for (const char* m : {"Damage", "PlayerDamage", "Shake"}) {
      ASSERT_EQ(hearers[i]->got[m].size(), 1u) << m;
      EXPECT_NEAR(hearers[i]->got[m][0], cases[i].expected, 1e-3f) << m;
    }
  }
  // The messages also go up to the ancestors of a collider's object.
  ASSERT_EQ(parent.get<Hearer>()->got["Damage"].size(), 1u);
  EXPECT_NEAR(parent.get<Hearer>()->got["Damage"][0], 70, 1e-3f);
  EXPECT_TRUE(s.game.find("Far")->get<Hearer>()->got.empty());
}

TEST(Explosion2, PushesBodiesOutAndUpThroughThePhysics) {
  Stage s;
  // Two equal bodies at the blast's height: the nearer is pushed harder, and both rise because the
  // push comes from 3 units below the centre.
  auto body = [&](const char* name, float x) {
    SceneObject& o = s.game.create_object(name);
    o.transform().set_position({x, 0, 0});
    o.add<SphereCollider>().radius = 0.5f;
    o.add<RigidBody>().use_gravity = false;
    return o.get<RigidBody>();
  };
  RigidBody* near = body("Near", 2);
  RigidBody* far = body("Far", 4);
  s.game.spawn(*s.blast(6, 100, 500), {0, 0, 0}, {});
  s.frames(3);
  Vec3 vn = near->velocity(), vf = far->velocity();
  EXPECT_GT(vn.x, 0);
  EXPECT_GT(vn.y, 0);
  EXPECT_GT(vf.y, 0);
  EXPECT_GT(vn.length(), vf.length() * 1.5f);
  // The lift follows the upward modifier: direction from (0, -3, 0) to the body.
  EXPECT_NEAR(vn.y / vn.x, 3.0f / 2.0f, 0.05f);
}

TEST(Explosion2, RadiusThatIsNotPositiveDamagesNothingAndSaysSo) {
  for (float r : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(r);
    Stage s;
    Hearer& h = s.thing<Hearer>("H", {0, 0, 0});
    s.game.spawn(*s.blast(r), {0, 0, 0}, {});
    s.frames(1);
    EXPECT_TRUE(h.got.empty());
    ASSERT_FALSE(s.game.log().lines().empty());
    EXPECT_NE(s.game.log().lines().back().find("explosionRadius"), std::string::npos);
    s.frames(70);
    EXPECT_EQ(s.game.find("Blast"), nullptr);  // it still goes after its timeout
  }
}

TEST(Explosion2, ChainOfBarrelsAndMinesEachGoesOffOnce) {
  Stage s;
  auto blast = s.blast(5.5f);
  // Three barrels 3 apart, each's blast reaching the next; two mines 4 apart further on, going off
  // 0.2 s apart.
  for (int i = 0; i < 3; ++i) {
    Ddamage_& b = s.thing<Ddamage_>(("Barrel" + std::to_string(i)).c_str(), {3.0f * i, 0, 0});
    b.explosion = blast;
  }
  for (int i = 0; i < 2; ++i) {
    SceneObject& m = s.game.create_object("Mine" + std::to_string(i));
    m.transform().set_position({9.0f + 4.0f * i, 0, 0});
    BoxCollider& trigger = m.add<BoxCollider>();
    trigger.is_trigger = true;
    trigger.refresh();
    m.add<LandMineDamage>().explosion = blast;
  }
  s.game.find("Barrel0")->send_message("Damage", 60.0f);
  s.frames(120);
  EXPECT_EQ(s.detonated, (std::vector<std::string>{"Barrel0", "Barrel1", "Barrel2"}));
  // Each barrel and mine once: five blasts, centred where they stood, in order along the row.
  ASSERT_EQ(s.blasts.size(), 5u);
  const char* centres[] = {"0", "3", "6", "9", "13"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(s.blasts[i].substr(0, s.blasts[i].find(' ')), centres[i]);
  for (const char* gone : {"Barrel0", "Barrel1", "Barrel2", "Mine0", "Mine1"})
    EXPECT_EQ(s.game.find(gone), nullptr) << gone;
  EXPECT_GE(pool_of(s.game).stats().made, 3u);  // the barrels' blasts came from the pool
}

TEST(Explosion2, HandlersThatDestroyReleaseOrHideObjectsMidBlast) {
  Stage s;
  auto body_t = std::make_shared<Template>();
  body_t->name = body_t->root.name = "Body";
  body_t->root.with<BoxCollider>();
  body_t->root.with<Hearer>();
  SceneObject* pooled = pool_of(s.game).acquire(body_t, {1, 0, 0}, {});
  Hearer& victim = s.thing<Hearer>("Victim", {2, 0, 0});
  Saboteur& a = s.thing<Saboteur>("A", {0.5f, 0, 0});
  a.act = [&](Saboteur& me) {
    me.game().destroy(me.object());                // itself
    me.game().destroy(*me.game().find("Victim"));  // another object still to hear
    pool_of(me.game()).release(*pooled);           // a pooled copy, at once
    me.game().find("Hidden")->set_active(false);   // one more, switched off
  };
  s.thing<Hearer>("Hidden", {-1, 0, 0});
  s.game.spawn(*s.blast(5), {0, 0, 0}, {});
  s.frames(2);
  // Whatever the order the blast met them in, nothing dangles: destroyed objects stay until the
  // frame ends, deactivated and released ones hear nothing more.
  (void)victim;
  EXPECT_EQ(s.game.find("A"), nullptr);
  EXPECT_EQ(s.game.find("Victim"), nullptr);
  EXPECT_FALSE(pooled->active_self());
  ASSERT_EQ(s.blasts.size(), 1u);
}

TEST(Destructibles, HealthThresholdsAndHowEachKindEnds) {
  // Three bullets of 16 leave 50 at 2, a fourth detonates; exactly 0 is still alive.
  Stage s;
  Ddamage_& barrel = s.thing<Ddamage_>("Barrel", {0, 0, 0});
  for (int i = 0; i < 3; ++i) barrel.Damage(16);
  EXPECT_FLOAT_EQ(barrel.health, 2);
  barrel.Damage(2);
  EXPECT_FLOAT_EQ(barrel.health, 0);
  EXPECT_FALSE(barrel.exploded);
  barrel.Damage(16);
  EXPECT_TRUE(barrel.exploded);
  s.frames(1);
  EXPECT_EQ(s.game.find("Barrel"), nullptr);  // no explosion template: it still goes

  // The hiding kind: mesh off for 9 s, the object stays, it explodes once.
  SceneObject& crate = s.game.create_object("Crate");
  crate.add<MeshRenderer>();
  auto& hide = crate.add<Ddamage_disableComponent>();
  hide.explosion = s.blast(1);
  s.frames(1);
  hide.Damage(60);
  hide.Damage(60);
  s.frames(2);
  EXPECT_FALSE(crate.get<MeshRenderer>()->enabled());
  EXPECT_EQ(s.blasts.size(), 1u);
  s.frames(static_cast<int>(9 / kFrame) + 2);
  EXPECT_TRUE(crate.get<MeshRenderer>()->enabled());
  EXPECT_NE(s.game.find("Crate"), nullptr);
  EXPECT_EQ(s.detonated, (std::vector<std::string>{"Barrel", "Crate"}));
}

TEST(Destructibles, EachLeavesWhatItsRowSays) {
  // What each leaves when it detonates: its blast, from the pool or spawned, and its object.
  const struct Case {
    const char* name;
    bool pooled_blast, spawned_blast, object_stays;
  } cases[] = {
      {"Ddamage_", true, false, false},
      {"Ddamage_disableComponent", true, false, true},
      {"Damage_r_", false, false, false},  // not from the pool: released means destroyed
      {"Damage_Disable_anim_pool", false, false, false},
      {"ExplosiveBarrelScript_Player", false, true, false},
  };
  for_each_member<Destructible, kDestructibles>([&]<class D>(const DestructibleRow& row) {
    SCOPED_TRACE(row.name);
    const Case* c = case_named(cases, row.name);
    ASSERT_NE(c, nullptr) << "no expected outcome for this destructible";
    Stage s;
    SceneObject& o = s.game.create_object("Thing");
    o.add<MeshRenderer>();
    auto& d = o.add<D>();
    auto blast = std::make_shared<Template>();
    blast->name = blast->root.name = "Blast";
    d.explosion = blast;  // a field of the rows that leave a blast; the others ignore it
    s.frames(1);
    d.Damage(60);
    s.frames(1);
    SceneObject* left = s.game.find("Blast");
    EXPECT_EQ(left && pool_of(s.game).owns(*left), c->pooled_blast);
    EXPECT_EQ(left && !pool_of(s.game).owns(*left), c->spawned_blast);
    EXPECT_EQ(s.game.find("Thing") != nullptr, c->object_stays);
  });
}

TEST(Destructibles, AmountsThatAreNotNumbersLeaveHealthANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  Stage s;
  Ddamage_& d = s.thing<Ddamage_>("D", {0, 0, 0});
  ExplosiveBarrelScript_Player& p = s.thing<ExplosiveBarrelScript_Player>("P", {5, 0, 0});
  for (float a : {nan, inf, -inf}) {
    d.Damage(a);
    p.Damage(a);
    p.SingleHitBoxDamage(a);
  }
  EXPECT_FLOAT_EQ(d.health, 50);
  EXPECT_FLOAT_EQ(p.health, 50);
  EXPECT_FALSE(d.exploded);
  EXPECT_FLOAT_EQ(p.t, 0);                     // a refused hit gives no pain either
  EXPECT_EQ(s.game.log().lines().size(), 2u);  // one line per component
  // Huge finite amounts stop at the float range instead of reaching infinity.
  d.Damage(big);
  d.Damage(big);
  EXPECT_TRUE(std::isfinite(d.health));
  EXPECT_TRUE(d.exploded);
}

TEST(Destructibles, SingleHitBoxDamageReachesTheThreeThatTakeIt) {
  Stage s;
  auto anim_object = [&](const char* name) -> SceneObject& {
    SceneObject& o = s.game.create_object(name);
    o.add<Animator>();
    return o;
  };
  SceneObject& a = anim_object("BodyA");
  auto& ra = a.add<Damage_r_>();
  ra.animator = Handle<Animator>(a.get<Animator>());
  SceneObject& b = anim_object("BodyB");
  auto& rb = b.add<Damage_Disable_anim_pool>();
  rb.animator = Handle<Animator>(b.get<Animator>());
  SceneObject& p = s.game.create_object("Player");
  auto& rp = p.add<ExplosiveBarrelScript_Player>();
  SceneObject& other = s.game.create_object("Barrel");
  auto& barrel = other.add<Ddamage_>();  // takes "Damage" only
  for (SceneObject* o : {&a, &b, &p, &other}) o->send_message("SingleHitBoxDamage", 30.0f);
  EXPECT_FLOAT_EQ(ra.health, 20);
  EXPECT_FLOAT_EQ(rb.health, 20);
  EXPECT_FLOAT_EQ(rp.health, 20);
  EXPECT_FLOAT_EQ(rp.t, 0.8f);
  EXPECT_FLOAT_EQ(barrel.health, 50);
  for (SceneObject* o : {&a, &b, &p}) o->send_message("SingleHitBoxDamage", 30.0f);
  EXPECT_FALSE(a.get<Animator>()->enabled());
  EXPECT_FALSE(b.get<Animator>()->enabled());
  EXPECT_TRUE(rp.exploded);
  s.frames(1);
  EXPECT_EQ(s.game.find("Player"), nullptr);
  EXPECT_EQ(s.game.find("BodyA"), nullptr);  // not from the pool, so released means destroyed (lifetime 0)
}

TEST(Destructibles, PooledEnemyBodyComesBackClean) {
  Stage s;
  auto t = std::make_shared<Template>();
  t->name = t->root.name = "Soldier";
  t->root.tag = "Enemy";
  t->root.with<CharacterController>([](CharacterController& c) { c.center = {0, 1, 0}; });
  t->root.with<Animator>();
  t->root.with<Enemy>([](Enemy& e) { e.Speed = 2; });
  t->root.with<Damage_r_>([](Damage_r_& d) { d.lifetime = 1; });
  ObjectPool& pool = pool_of(s.game);
  SceneObject* o = pool.acquire(t, {0, 0, 0}, {});
  auto* body = o->get<Damage_r_>();
  body->animator = Handle<Animator>(o->get<Animator>());
  s.frames(30);
  Enemy* e = o->get<Enemy>();
  EXPECT_LT(e->fallvelocity, 0);  // nothing below it: it has been falling
  o->send_message("Damage", 60.0f);
  o->send_message("Damage", 10.0f);  // below zero again: asks for the release again, harmlessly
  EXPECT_FALSE(o->get<Animator>()->enabled());
  s.frames(static_cast<int>(1 / kFrame) + 2);
  EXPECT_FALSE(o->active_self());
  EXPECT_EQ(pool.stats().free, 1u);

  SceneObject* again = pool.acquire(t, {5, 0, 5}, {});
  ASSERT_EQ(again, o);
  EXPECT_FLOAT_EQ(body->health, 50);
  EXPECT_TRUE(o->get<Animator>()->enabled());
  EXPECT_FLOAT_EQ(e->fallvelocity, 0);
  EXPECT_EQ(e->moveDirection, Vec3::zero());
  EXPECT_EQ(e->timethink, 0);
  s.frames(1);
  EXPECT_EQ(s.detonated, (std::vector<std::string>{"Soldier", "Soldier again"}));
  EXPECT_GT(e->timethink, 0);  // decided afresh on its first frame
}

// The shipped soldier, shot: he stops, falls where he stood with his rifle in his hand, and only
// then goes back to the pool; he comes back standing and walking.
TEST(Destructibles, AShotSoldierFallsBeforeHeGoesAndHoldsHisRifle) {
  Game game{testkit::shipped_game_options()};
  install_presentation(game);
  ASSERT_TRUE(game.open_scene("Outpost"));
  ObjectPool& pool = pool_of(game);
  SceneObject* o = pool.acquire("Soldier", {30, 0, 30}, {});
  ASSERT_NE(o, nullptr);
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  };
  step(20);
  SceneObject* figure = game.find(o->path() + "/Figure");
  SceneObject* rifle = game.find(o->path() + "/Figure/ArmR/Rifle");
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(rifle, nullptr) << "the rifle is in his hand, so it moves with the arm";
  Vec3 stood = o->transform().position();
  o->send_message("Damage", 60.0f);
  step(static_cast<int>(0.7f / kFrame));
  EXPECT_TRUE(o->active_self()) << "still there: he falls first";
  EXPECT_TRUE(o->get<Enemy>()->down) << "no more walking";
  EXPECT_LT(distance(o->transform().position(), stood), 0.3f);
  EXPECT_LT(figure->transform().up().y, 0.2f) << "lying on the ground";
  step(static_cast<int>(1.5f / kFrame));
  EXPECT_FALSE(o->active_self()) << "gone after his lifetime";
  SceneObject* again = pool.acquire("Soldier", {30, 0, 30}, {});
  ASSERT_EQ(again, o);
  step(2);
  EXPECT_FALSE(o->get<Enemy>()->down);
  EXPECT_GT(figure->transform().up().y, 0.95f) << "standing again";
}

TEST(Destructibles, PlayerPainOverlayFadesFromFullOpacity) {
  Stage s;
  SceneObject& p = s.game.create_object("Player");
  auto& player = p.add<ExplosiveBarrelScript_Player>();
  player.damageTexture = TextureRef(std::make_shared<Texture>(), "builtin:white");
  s.frames(1);
  player.Damage(5);
  EXPECT_FLOAT_EQ(player.t, 2.5f);
  auto overlay_alpha = [&]() -> float {
    for (const GuiDraw& d : gui_of(s.game).draw_list())
      if (d.rect == Rect{0, 0, 1920, 1080}) return d.tint.a;
    return -1;
  };
  s.frames(60);  // 1.5 s left: still fully opaque
  EXPECT_FLOAT_EQ(overlay_alpha(), 1);
  s.frames(60);  // 0.5 s left: half
  EXPECT_NEAR(overlay_alpha(), 0.5f, 0.02f);
  s.frames(40);
  EXPECT_EQ(overlay_alpha(), -1);  // gone
  player.SingleHitBoxDamage(1);    // 0.8 s: partly transparent at once
  s.frames(1);
  EXPECT_NEAR(overlay_alpha(), 0.8f - kFrame, 0.01f);
}

TEST(LandMineDamage, StepOnItOrBlastItButOnlyOnce) {
  Stage s;
  auto blast = s.blast(0.5f);
  auto mine = [&](const char* name, Vec3 at) -> LandMineDamage& {
    SceneObject& m = s.game.create_object(name);
    m.transform().set_position(at);
    BoxCollider& c = m.add<BoxCollider>();
    c.is_trigger = true;
    c.size = {1, 0.2f, 1};
    c.refresh();
    auto& l = m.add<LandMineDamage>();
    l.explosion = blast;
    return l;
  };
  // A walker tagged "Player" steps on the first: it goes off at once. One tagged otherwise does not.
  mine("Stepped", {0, 0, 0});
  mine("Ignored", {10, 0, 0});
  auto walker = [&](const char* tag, Vec3 at) {
    SceneObject& w = s.game.create_object(std::string(tag) + "Walker");
    w.set_tag(tag);
    w.transform().set_position(at);
    auto& cc = w.add<CharacterController>();
    cc.center = {0, 1, 0};
    cc.refresh();
    return &cc;
  };
  walker("Player", {0, 0.05f, 0})->move({0, -0.01f, 0});
  walker("Untagged", {10, 0.05f, 0})->move({0, -0.01f, 0});
  s.frames(3);
  EXPECT_EQ(s.game.find("Stepped"), nullptr);
  EXPECT_NE(s.game.find("Ignored"), nullptr);

  // A "Damage" sets it off 0.2 s later, once however often it comes.
  LandMineDamage& hit = mine("Hit", {20, 0, 0});
  size_t blasts = s.blasts.size();
  hit.Damage(0);
  hit.Damage(0);
  s.frames(10);  // 0.17 s
  EXPECT_NE(s.game.find("Hit"), nullptr);
  s.frames(4);
  EXPECT_EQ(s.game.find("Hit"), nullptr);
  s.frames(2);
  EXPECT_EQ(s.blasts.size(), blasts + 1);
}

TEST(BreakGlas_, BreaksOnlyAboveItsThresholdAndPushesWhatIsNear) {
  for (float speed : {4.0f, 6.0f}) {
    SCOPED_TRACE(speed);
    Stage s;
    auto shards = std::make_shared<Template>();
    shards->name = shards->root.name = "Shards";
    SceneObject& pane = s.game.create_object("Pane");
    pane.transform().set_local_scale({2, 2, 0.1f});
    pane.add<BoxCollider>();
    auto& g = pane.add<BreakGlas_>();
    g.brokenObject = shards;
    g.radius = 3, g.power = 10, g.upwards = 0;
    // The threshold is the ball's speed at the first contact, as the physics measures it.
    SceneObject& ball = s.game.create_object("Ball");
    ball.transform().set_position({0, 0, -1});
    ball.add<SphereCollider>().radius = 0.2f;
    RigidBody& rb = ball.add<RigidBody>();
    rb.use_gravity = false;
    rb.set_velocity({0, 0, speed});
    g.magnitudeCol = 5;
    s.frames(40);
    bool broken = speed > 5;
    EXPECT_EQ(s.game.find("Pane") == nullptr, broken);
    SceneObject* sh = s.game.find("Shards");
    EXPECT_EQ(sh != nullptr, broken);
    if (sh) {
      EXPECT_EQ(sh->transform().local_scale(), (Vec3{2, 2, 0.1f}));
    }
  }
}

}  // namespace
}  // namespace sg
