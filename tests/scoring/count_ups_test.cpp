#include "scoring/count_ups.hpp"

#include <gtest/gtest.h>

#include "core/saved_state.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

using sg::testkit::kExactFrame;

/// A panel (inactive) holding one count-up of class C with its label; `stars` star objects.
template <class C>
C& panel(Game& g, SceneObject*& object, Label*& label) {
  object = &g.create_object("Panel");
  object->set_active(false);
  C& c = object->add<C>();
  label = &g.create_object("Text").add<Label>();
  return c;
}

/// Steps until `seconds` of game time have passed.
void play_for(Game& g, float seconds) {
  for (float t = 0; t < seconds; t += kExactFrame * g.time().time_scale) g.step(kExactFrame);
}

TEST(CountUps, GameMAnimCountsAStepAPauseAndShowsTheStarsAtTheirCounts) {
  Game g;
  SceneObject* o;
  Label* l;
  auto& c = panel<CountUp<"GameMAnim">>(g, o, l);
  c.coinText = *l;
  SceneObject* stars[5];
  Handle<SceneObject>* fields[] = {&c.star1, &c.star2, &c.star3, &c.star4, &c.star5};
  for (int i = 0; i < 5; ++i) {
    stars[i] = &g.create_object("Star");
    stars[i]->set_active(false);
    *fields[i] = *stars[i];
  }
  count_of(g, Count::coinScore) = 60;
  o->set_active(true);
  EXPECT_EQ(l->text, "0");
  // The pauses end on the first frame after they elapse: 1.5 s is 96 frames, 0.05 s takes 4.
  play_for(g, 1.5f);
  EXPECT_EQ(c.counted, 1);
  for (int i = 0; i < 30 * 4; ++i) g.step(kExactFrame);
  EXPECT_EQ(l->text, "31");
  EXPECT_TRUE(stars[0]->active_self());
  play_for(g, 2);
  EXPECT_EQ(l->text, "60");
  EXPECT_TRUE(stars[1]->active_self());
  EXPECT_FALSE(stars[2]->active_self());
}

TEST(CountUps, CashCountUpsPayAtTheirPaceAndFollowTheTimeScale) {
  Game g;
  SceneObject& hud = g.create_object("Hud");
  hud.set_active(false);
  Animator& a = hud.add<Animator>();
  a.states = {"AddCash"};
  hud.set_active(true);
  hud.add<SlotFiller<"aC2_">>();
  write_key(g.store(), keys::SavedCash, 1000);
  SceneObject* o;
  Label* l;
  auto& c = panel<CountUp<"ScoreCashAnimate">>(g, o, l);
  c.cash_ = *l;
  count_of(g, Count::cashValue_) = 3;
  g.step(kExactFrame);
  o->set_active(true);
  EXPECT_EQ(l->text, " : 0");
  g.time().time_scale = 0.5f;  // slow motion stretches the pauses: 2 s of game time take 4 s
  for (int i = 0; i < 4 * 64 - 2; ++i) g.step(kExactFrame);
  EXPECT_EQ(c.counted, 0);
  g.time().time_scale = 1;
  play_for(g, 0.1f);
  EXPECT_EQ(l->text, ": 1");
  EXPECT_EQ(read_key(g.store(), keys::SavedCash), 1000);  // paid after the step's pause
  play_for(g, 1);
  EXPECT_EQ(l->text, ": 2");
  EXPECT_EQ(read_key(g.store(), keys::SavedCash), 1100);
  EXPECT_EQ(a.current_state(), "AddCash");
  // Deactivated mid-way: what is paid stays paid, the rest is not paid.
  o->set_active(false);
  play_for(g, 5);
  EXPECT_EQ(read_key(g.store(), keys::SavedCash), 1100);
  // Enabled again: it counts from 0 once more and pays for every unit.
  o->set_active(true);
  play_for(g, 6);
  EXPECT_EQ(l->text, ": 3");
  EXPECT_EQ(read_key(g.store(), keys::SavedCash), 1400);
  EXPECT_EQ(g.shared<GlobalCashShared>().TotalCash, 1400);
}

TEST(CountUps, ATargetOfZeroOrLessFinishesAtOnceWithTheInitialLabel) {
  for (int32_t target : {0, -3}) {
    Game g;
    SceneObject* o;
    Label* l;
    auto& c = panel<CountUp<"ScoreCivilianAnimate">>(g, o, l);
    c.civilShot = *l;
    count_of(g, Count::civilValue) = target;
    int done = 0;
    g.shared<ScoreEvents>().counted_up.add([&](const Component&, int32_t) { ++done; });
    o->set_active(true);
    EXPECT_EQ(done, 1);
    play_for(g, 3);
    EXPECT_EQ(l->text, "penalty : 0");
    EXPECT_EQ(g.shared<GlobalCashShared>().TotalCash, 0);
  }
}

}  // namespace
}  // namespace sg
