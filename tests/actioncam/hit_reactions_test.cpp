/*
 * Fires bullets at targets on a small bullet-time stage and checks what each hit reaction or
 * slow-motion preset changes. The reaction tests place a target, step one frame so its first-frame
 * setup runs, shoot, and then read component and object state against the game clock. Two tests
 * compare the kHitReactions table with a handwritten list and with live objects, so a new row
 * needs a case in that list as well. The preset tests add the target only after launch and follow
 * camera and time scale from detection to hit. The stage's clock, event counts and log are the
 * shared state that the checks read.
 */
#include "actioncam/hit_reactions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "actioncam/hit_slow_presets.hpp"
#include "platform/presentation/assets.hpp"
#include "support/bullet_time_stage.hpp"

namespace sg {
namespace {

using testing::BulletTimeStage;
using DisableAnim = HitReaction<"DisableAnim">;
using DisableComponent_OnHit = HitReaction<"DisableComponent_OnHit">;
using Hit_Dc = HitReaction<"Hit_Dc">;
using Hit_DcDistance = HitReaction<"Hit_DcDistance">;
using Hit_DcDistanceTime = HitReaction<"Hit_DcDistanceTime">;
using Hit_DsabObj = HitReaction<"Hit_DsabObj">;
using Hit_Normal = HitReaction<"Hit_Normal">;
using Hit_Normal1 = HitReaction<"Hit_Normal1">;
using AP_FastHit_9 = HitSlowPreset<"AP_FastHit_9">;
using AP_HitSlowPreset_11 = HitSlowPreset<"AP_HitSlowPreset_11">;

/// Answers the tracked bullet's default damage message.
struct DamageProbe : Component {
  // Holds the damages in order of arrival, so comparing with a one-element vector checks the
  // amount and also that the message came just once.
  std::vector<float> got;
  void ApplyDamage(float d) { got.push_back(d); }
  // The message finds its receiver by this text name; renaming the method alone would not change
  // what the probe answers to.
  static void describe(ClassBuilder<DamageProbe>& c) { c.action("ApplyDamage", &DamageProbe::ApplyDamage); }
};

/// Fires one bullet at `at` and steps until it is spent; returns the frames it took.
int shoot(BulletTimeStage& s, Vec3 at) {
  // The bullet starts at the zero vector, so `at` gives only a direction: (0, 0, 30) becomes (0,
  // 0, 1).
  s.fire({}, at.normalized());
  // The loop gives up after 300 frames, so a miss cannot hang the test; n is then 301, because the
  // failing comparison still increments it. Reactions already counted on the stage end the loop at
  // once with 0, so use a fresh stage or clear its events first.
  int n = 0;
  while (s.count("reaction") == 0 && n++ < 300) s.frames(1);
  return n;
}

// Keeps the order of the fields, which makes the comparison below depend on order as well as on
// names.
std::vector<std::string> names(const std::vector<FieldInfo>& fields) {
  std::vector<std::string> out;
  for (const FieldInfo& f : fields) out.push_back(f.name);
  return out;
}

TEST(HitReactions, EachRowIsAClassWithTheFieldsItsStepsName) {
  struct Case {
    const char* name;
    std::vector<std::string> fields;  // after the base's
    // Whether the class must have a first-frame moment and whether it must register an action
    // named "hit".
    bool first_frame, hit_action;
  };
  const std::vector<Case> cases = {
      {"Hit_Dc", {"Mesh", "box"}, true, false},
      {"Hit_Dc_tag", {"Mesh", "mytag"}, true, false},
      {"Hit_DcDistance", {"enableNext", "disblethis", "materiall", "rend"}, false, false},
      {"Hit_DcDistanceTime", {"Mesh", "box", "enablethis"}, true, false},
      {"Hit_DsabObj", {"enableNext", "disblethis"}, false, false},
      {"Hit_DsabObj1", {"disblethis"}, false, false},
      {"Hit_DsabObjtime", {"Mesh", "Boxc", "Boxc2", "enableNext", "disblethis"}, false, false},
      {"Hit_Normal", {}, false, true},
      {"Hit_Normal1", {}, false, false},
      {"DisableAnim", {"anim"}, true, false},
      {"DisableComponent_OnHit", {"light"}, true, false},
  };
  // Equal sizes, together with the lookup of every row below, mean that no case is left over as
  // long as the row names differ.
  ASSERT_EQ(cases.size(), std::size(kHitReactions));
  const std::vector<std::string> base = names(class_info_of<BulletHitter>().fields);
  for (const ReactionRow& row : kHitReactions) {
    SCOPED_TRACE(row.name);
    auto c = std::find_if(cases.begin(), cases.end(),
                          [&](const Case& k) { return k.name == std::string(row.name); });
    ASSERT_NE(c, cases.end());
    const ClassInfo* info = Registry::find(row.name);
    ASSERT_NE(info, nullptr);
    // Starts from the base's real field list, so a field added to BulletHitter needs no edit in
    // the cases.
    std::vector<std::string> want = base;
    want.insert(want.end(), c->fields.begin(), c->fields.end());
    EXPECT_EQ(names(info->fields), want);
    EXPECT_EQ(info->moments.first_frame != nullptr, c->first_frame);
    EXPECT_EQ(info->action(Name("hit")) != nullptr, c->hit_action);
  }
}

/// A target of reaction `R` with every reference set, each to an object or component of its own.
template <class R>
struct Wired {
  // Members are initialized in the order they are declared, so the stage must stay above the
  // object, and the object above the reaction taken from it.
  BulletTimeStage s{false};
  SceneObject& o = s.target<R>("Target", {0, 0, 30});
  R& r = *o.get<R>();

  Wired() {
    o.add<MeshRenderer>();
    o.add<Animator>();
    o.add<Light>();
    r.Mesh = Handle<MeshRenderer>(o.get<MeshRenderer>());
    // The collider is not added here because the stage's target already comes with one.
    r.box = Handle<BoxCollider>(o.get<BoxCollider>());
    r.anim = Handle<Animator>(o.get<Animator>());
    r.light = Handle<Light>(o.get<Light>());
    // These colliders sit on objects of their own, so switching them cannot be confused with
    // switching `box`.
    r.Boxc = KindRef<Collider>(Handle<Collider>(&s.game.create_object("C1").add<BoxCollider>()));
    r.Boxc2 = KindRef<Collider>(Handle<Collider>(&s.game.create_object("C2").add<BoxCollider>()));
    r.mytag = Handle<SceneObject>(&s.game.create_object("Tag"));
    r.enableNext = Handle<SceneObject>(&s.game.create_object("Next"));
    r.disblethis = Handle<SceneObject>(&s.game.create_object("Lid"));
    r.materiall = {std::make_shared<Material>()};
    r.rend = Handle<MeshRenderer>(&s.game.create_object("Sign").add<MeshRenderer>());
    r.enablethis = KindRef<Component>(Handle<Component>(&s.game.create_object("Lamp").add<Light>()));
  }

  // Reads the live state behind one target flag. `target` must be a single bit; a combination
  // matches no case and reads as false.
  bool on(uint32_t target) const {
    switch (target) {
      case kMesh:
        return r.Mesh->enabled();
      case kBox:
        return r.box->enabled();
      case kBoxc:
        // One flag stands for both colliders, and it reads as on only while both are enabled.
        return r.Boxc->enabled() && r.Boxc2->enabled();
      case kMytag:
        return r.mytag->active_self();
      case kMaterial:
        // "On" for the material means that the sign now shares the very same Material object, as
        // shared pointers compare by address.
        return r.rend->material == r.materiall.front();
      case kEnableNext:
        return r.enableNext->active_self();
      case kDisblethis:
        return r.disblethis->active_self();
      case kEnablethis:
        return r.enablethis->enabled();
      case kAnim:
        return r.anim->enabled();
      case kLight:
        return r.light->enabled();
    }
    return false;
  }
  /// Every target `s` names is as `s` says.
  void expect(Switches sw, const char* when) const {
    // Doubling t visits one bit at a time and ends at kLight, so a flag added above kLight would
    // go unchecked until this bound is raised. Targets that the row does not name are skipped.
    for (uint32_t t = 1; t <= kLight; t <<= 1)
      if ((sw.targets() & t) != 0) {
        EXPECT_EQ(on(t), (sw.on & t) != 0) << when << ", target " << t;
      }
  }
};

/// `a`, then `b` over it.
constexpr Switches then(Switches a, Switches b) {
  // Where both name a target, b wins; the rest of a is kept. With a.on = 0b01, a.off = 0b10 and a
  // b that only switches 0b01 off, the result is on = 0 and off = 0b11.
  return {(a.on & ~b.targets()) | b.on, (a.off & ~b.targets()) | b.off};
}

// The name has to be a template argument because each reaction is a class of its own,
// HitReaction<N>.
template <ClassName N>
void run_whole_sequence() {
  constexpr const ReactionRow& row = row_named(kHitReactions, N.view());
  SCOPED_TRACE(row.name);
  Wired<HitReaction<N>> w;
  w.s.frames(1);
  w.expect(row.first_frame, "after the first frame");
  // Carries the first-frame switches along, so a target that the hit leaves alone is still checked
  // to be as the first frame set it.
  Switches now = then(row.first_frame, row.at_hit);
  shoot(w.s, {0, 0, 30});
  w.expect(now, "at the hit");
  // Both waits are counted from this moment, so the loop below runs to the longer one plus 0.1 s:
  // waits of 2 and 5 s would end it at 5.1 s.
  double hit = w.s.game.time().time;
  while (w.s.game.time().time < hit + std::max(row.wait, row.wait2) + 0.1) w.s.frames(1);
  // The second wait is laid over the first, so it decides any target that both of them name.
  w.expect(then(then(now, row.after_wait), row.after_wait2), "after the waits");
  for (const std::string& l : w.s.game.log().lines()) EXPECT_EQ(l.find("is not set"), std::string::npos) << l;
}

TEST(HitReactions, EveryRowFullySetSwitchesWhatItsStepsSayAndWarnsOfNothing) {
  // The index must be a compile-time constant to pick a template argument, which an ordinary loop
  // variable is not. The comma fold runs the rows one after another in table order.
  []<size_t... I>(std::index_sequence<I...>) {
    (run_whole_sequence<ClassName(kHitReactions[I].name)>(), ...);
  }
  (std::make_index_sequence<std::size(kHitReactions)>{});
}

TEST(HitReactions, HideAndShowAgainAfterTheirWaitInGameTime) {
  // Hit_Dc: mesh and box off for 9 s. Hit_DcDistanceTime: after 1 s mesh and box off for good and
  // enablethis on. DisableAnim: animator off for 2 s. DisableComponent_OnHit: light on for 2 s.
  struct Case {
    const char* name;
    std::function<SceneObject&(BulletTimeStage&)> make;
    std::function<bool(SceneObject&)> changed;  // the reaction's effect is showing
    float on, off;                              // game seconds after the hit: changed from, back at
  };
  const std::vector<Case> cases = {
      {"Hit_Dc",
       [](BulletTimeStage& s) -> SceneObject& {
         // Mesh and box are not assigned here, unlike in the next case: the reaction takes them
         // from its own object.
         SceneObject& o = s.target<Hit_Dc>("Board", {0, 0, 30});
         o.add<MeshRenderer>();
         return o;
       },
       [](SceneObject& o) { return !o.get<MeshRenderer>()->enabled() && !o.get<BoxCollider>()->enabled(); },
       0, 9},
      {"Hit_DcDistanceTime",
       [](BulletTimeStage& s) -> SceneObject& {
         SceneObject& o = s.target<Hit_DcDistanceTime>("Board", {0, 0, 30});
         auto& r = *o.get<Hit_DcDistanceTime>();
         r.Mesh = Handle<MeshRenderer>(&o.add<MeshRenderer>());
         r.box = Handle<BoxCollider>(o.get<BoxCollider>());
         Light& l = s.game.create_object("Lamp").add<Light>();
         // Starts off, so a lit lamp later can only be the reaction's doing.
         l.set_enabled(false);
         r.enablethis = KindRef<Component>(Handle<Component>(&l));
         return o;
       },
       [](SceneObject& o) {
         return !o.get<MeshRenderer>()->enabled() && o.game().find("Lamp")->get<Light>()->enabled();
       },
       1, 1e9f},
      {"DisableAnim",
       [](BulletTimeStage& s) -> SceneObject& {
         SceneObject& o = s.target<DisableAnim>("Figure", {0, 0, 30});
         o.get<DisableAnim>()->anim = Handle<Animator>(&o.add<Animator>());
         return o;
       },
       [](SceneObject& o) { return !o.get<Animator>()->enabled(); }, 0, 2},
      {"DisableComponent_OnHit",
       [](BulletTimeStage& s) -> SceneObject& {
         SceneObject& o = s.target<DisableComponent_OnHit>("Lamp", {0, 0, 30});
         o.add<Light>();
         return o;
       },
       [](SceneObject& o) { return o.get<Light>()->enabled(); }, 0, 2},
  };
  for (const Case& c : cases)
    for (float scale : {1.0f, 0.1f}) {
      SCOPED_TRACE(std::string(c.name) + " at time scale " + std::to_string(scale));
      BulletTimeStage s(false);
      SceneObject& o = c.make(s);
      s.frames(1);
      EXPECT_FALSE(c.changed(o));  // the first frame set it up (DisableComponent_OnHit: light off)
      // Slowed only after the setup frame, so that frame runs at full speed in both passes.
      s.game.time().time_scale = scale;
      shoot(s, {0, 0, 30});
      double hit = s.game.time().time;
      // Time only moves forward, so calls must come with rising t; for DisableAnim they are 0.05,
      // 1.9 and 2.1.
      auto at = [&](double t) {  // steps to `t` game seconds after the hit
        while (s.game.time().time < hit + t) s.frames(1);
        return c.changed(o);
      };
      if (c.on > 0) {
        EXPECT_FALSE(c.changed(o));
      }
      EXPECT_TRUE(at(c.on + 0.05));
      // An `off` of 1e9 marks a change that stays, so there is no return to wait for.
      if (c.off < 1e8f) {
        EXPECT_TRUE(at(c.off - 0.1));
        // At scale 0.1 a 2 s wait is checked after 2.1 game seconds, about 21 s of real time. The
        // tolerance below is one game second, 10 s here, which leaves room for the setup frame and
        // the bullet's flight.
        EXPECT_FALSE(at(c.off + 0.1));
        // Stretched by slow motion: real time passed is game time over the scale.
        EXPECT_NEAR(s.game.time().real_time, (c.off + 0.1) / scale, 1.0 / scale);
      }
    }
}

TEST(HitReactions, SwitchObjectsActivatingFirst) {
  BulletTimeStage s(false);
  SceneObject& lid = s.game.create_object("Lid");
  SceneObject& next = s.game.create_object("Next");
  // Starts inactive, so being active after the shot proves that the hit switched it.
  next.set_active(false);
  SceneObject& o = s.target<Hit_DsabObj>("Crate", {0, 0, 30});
  auto& r = *o.get<Hit_DsabObj>();
  r.enableNext = Handle<SceneObject>(&next);
  r.disblethis = Handle<SceneObject>(&lid);
  s.frames(1);
  shoot(s, {0, 0, 30});
  EXPECT_TRUE(next.active_self());
  EXPECT_FALSE(lid.active_self());
}

TEST(HitReactions, MissingReferencesAreLoggedOnceAndSkipped) {
  BulletTimeStage s(false);
  s.target<Hit_Dc>("Bare", {0, 0, 30});  // no mesh renderer on its object
  s.target<Hit_DcDistance>("Swap", {0, 0, 60});
  s.frames(1);
  shoot(s, {0, 0, 30});
  s.events.clear();
  // Starts at z = 40, past "Bare" at 30, so this bullet meets only "Swap" at 60.
  s.fire({0, 0, 40});
  for (int i = 0; i < 10; ++i) s.frames(1);
  std::vector<std::string> want = {"Hit_Dc on 'Bare': Mesh (a MeshRenderer on its own object) is not set",
                                   "Hit_DcDistance on 'Swap': rend is not set",
                                   "Hit_DcDistance on 'Swap': enableNext"};
  for (auto& w : want) {
    int n = 0;
    // Adds one for each matching line, so a repeated warning fails the test just as a missing one
    // does.
    for (auto& l : s.game.log().lines()) n += l.find(w) != std::string::npos;
    EXPECT_EQ(n, 1) << w;
  }
}

TEST(HitReactions, AReactionOnAParentHearsNothingOfItsChildsCollider) {
  BulletTimeStage s(false);
  SceneObject& parent = s.game.create_object("Figure");
  parent.add<Hit_Normal>();
  SceneObject& limb = s.game.create_object("Arm", &parent);
  limb.transform().set_position({0, 0, 30});
  limb.add<BoxCollider>().size = {2, 2, 0.5f};
  DamageProbe& probe = parent.add<DamageProbe>();
  s.frames(1);
  s.fire();
  // A fixed number of frames, because shoot() waits for a reaction and here none may come.
  s.frames(10);
  EXPECT_EQ(s.count("reaction"), 0);
  EXPECT_EQ(probe.got, std::vector<float>{10.0f});  // the damage message still goes up the parents
}

TEST(HitReactions, SwallowingAndBaseHandling) {
  // Hit_Normal1 swallows the hit: no sound, no decay effect. Hit_Normal leaves its decay effect,
  // facing along the path and a little down, for its decay duration. Both still get the impact
  // effect and the damage message. A sounding reaction pitches its sound with the time scale.
  auto decay = std::make_shared<Template>();
  // The effect spawned from the template is looked up by this name further down.
  decay->name = decay->root.name = "Decay";
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    BulletTimeStage s(false);
    SceneObject& o = kind == 0   ? s.target<Hit_Normal1>("T", {0, 0, 30})
                     : kind == 1 ? s.target<Hit_Normal>("T", {0, 0, 30})
                                 : s.target<DisableAnim>("T", {0, 0, 30});
    // Fetched through the base class, so the same lines can set the shared fields on all three
    // kinds.
    BulletHitter& r = *o.get<BulletHitter>();
    r.decayEffect = decay;
    r.decayDuration = 1;
    r.hitSounds = {assets_of(s.game).ref<AudioClip>("builtin:tick")};
    DamageProbe& probe = o.add<DamageProbe>();
    std::vector<PlayRecord> rec;
    // The recorder is held by reference, so `rec` has to stay in scope as long as the game is
    // stepped.
    audio_of(s.game).on_play = [&rec](const PlayRecord& played) { rec.push_back(played); };
    s.frames(1);
    s.game.time().time_scale = 0.3f;
    shoot(s, {0, 0, 30});
    EXPECT_EQ(probe.got, std::vector<float>{10.0f});
    SceneObject* fx = s.game.find("Decay");
    EXPECT_EQ(fx != nullptr, kind != 0);
    if (fx) {
      Vec3 f = fx->transform().forward();
      // A direction of (0, -0.2, 1) has length sqrt(1.04), which gives y = -0.196 and z = 0.981
      // once normalized.
      EXPECT_NEAR(f.y, -0.196f, 1e-3f);
      EXPECT_GT(f.z, 0.97f);
      Handle<SceneObject> h(fx);
      // seconds() counts real time: 4 s at scale 0.3 make 1.2 s of game time, just past the decay
      // duration of 1.
      s.seconds(1.2f / 0.3f);
      EXPECT_FALSE(h->active_self());  // back in the pool after its duration of game time
    }
    EXPECT_NE(s.game.find("Spark"), nullptr);
    // Hit_Normal is silent too although it has a clip assigned; only DisableAnim plays it.
    EXPECT_EQ(rec.size(), kind == 2 ? 1u : 0u);
    if (!rec.empty()) {
      EXPECT_FLOAT_EQ(rec[0].pitch, 0.5f);  // 0.3 is below the floor
    }
  }
}

TEST(HitSlowPresets, ImpactPointGroupHoldsTimeThenEasesBack) {
  // AP_HitSlowPreset_11: detection at 40 units freezes time at 0.02 for 3 s behind the point.
  BulletTimeStage s;
  s.preset<AP_HitSlowPreset_11>();
  s.frames(1);
  s.fire();
  s.frames(1);
  s.target<Hit_Normal>("Late", {0, 0, 60});  // not on the path at launch
  while (s.count("TargetDetected") == 0 && s.game.time().real_time < 5) s.frames(1);
  // The loop above also ends after 5 s of real time, so this tells a detection from a timeout.
  ASSERT_EQ(s.count("TargetDetected"), 1);
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 0.02f);
  EXPECT_TRUE(s.cam->inAction);
  EXPECT_FLOAT_EQ(s.cam->fovTarget, 105);
  // 59.75 - 15 is 44.75; the bound of 45.75 leaves one unit of slack.
  EXPECT_LT(s.cam->transform().position().z, 59.75f - 14);  // 15 units behind the point
  // Half a second covers about 7.5 of the 12 units, so the bullet must still be in the air.
  s.seconds(0.5f);  // the rest of the way (12 units) takes 0.8 s of real time at 0.02
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 0.02f);
  EXPECT_EQ(s.count("TargetHited"), 0);
  while (s.count("TargetHited") == 0 && s.game.time().real_time < 30) s.frames(1);
  ASSERT_EQ(s.count("TargetHited"), 1);
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 0.02f);  // the next frame runs held, then it eases back
  s.frames(1);
  // Halfway between the held 0.02 and 1: (0.02 + 1) / 2 = 0.51.
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 0.51f);
  s.seconds(2);
  EXPECT_FLOAT_EQ(s.game.time().time_scale, 1);
  s.seconds(2);
  EXPECT_FALSE(s.cam->inAction);
}

TEST(HitSlowPresets, TargetGroupLooksAtTheTargetUntilTheHit) {
  BulletTimeStage s;
  s.preset<AP_FastHit_9>();
  s.frames(1);
  s.fire();
  EXPECT_FLOAT_EQ(s.cam->fovTarget, 180);  // set when the bullet is made
  s.frames(1);
  // Added after launch, so it has to be detected in flight and not by a look along the path when
  // the bullet is fired.
  SceneObject& t = s.target<Hit_Normal>("Late", {0, 0, 60});
  while (s.count("TargetDetected") == 0 && s.game.time().real_time < 5) s.frames(1);
  EXPECT_EQ(s.cam->lookAtObject.get(), &t);
  while (s.count("TargetHited") == 0 && s.game.time().real_time < 30) s.frames(1);
  EXPECT_EQ(s.cam->lookAtObject.get(), nullptr);
  EXPECT_TRUE(s.cam->inAction);  // the action from the detection runs out by itself
}

}  // namespace
}  // namespace sg
