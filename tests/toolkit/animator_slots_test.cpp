#include "toolkit/animator_slots.hpp"

#include <gtest/gtest.h>

#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

using aC1_ = SlotFiller<"aC1_">;
using aC2_ = SlotFiller<"aC2_">;

/// An animator with the states the slots' users play (its states are made when it is created).
Animator& hud_animator(Game& g, const char* name) {
  SceneObject& o = g.create_object(name);
  o.set_active(false);
  auto& a = o.add<Animator>();
  a.states = {"stbtp", "AddCash"};
  o.set_active(true);
  return a;
}

TEST(AnimatorSlots, TheLastFillerToRunItsFirstFrameWinsAndAnEmptySlotSkips) {
  Game g;
  EXPECT_FALSE(play_on_slot(g, AnimSlot::anim1, "stbtp"));  // nothing fills it yet

  Animator& first = hud_animator(g, "Hud1");
  first.object().add<aC1_>();
  g.step(kFrame);
  Animator& second = hud_animator(g, "Hud2");
  second.object().add<aC1_>();
  Animator& cash = hud_animator(g, "HudCash");
  cash.object().add<aC2_>();
  g.step(kFrame);

  ASSERT_TRUE(play_on_slot(g, AnimSlot::anim1, "stbtp"));
  EXPECT_EQ(second.current_state(), "stbtp");
  EXPECT_NE(first.current_state(), "stbtp");
  ASSERT_TRUE(play_on_slot(g, AnimSlot::anim2, "AddCash"));
  EXPECT_EQ(cash.current_state(), "AddCash");

  // The slot outlives its filler only as long as the animator exists.
  g.destroy(second.object());
  g.step(kFrame);
  EXPECT_FALSE(play_on_slot(g, AnimSlot::anim1, "stbtp"));
  EXPECT_TRUE(play_on_slot(g, AnimSlot::anim2, "AddCash"));
}

TEST(AnimatorSlots, EachFillerFillsItsOwnSlotOnly) {
  for (const SlotFillerRow& row : kSlotFillers) {
    SCOPED_TRACE(row.name);
    Game g;
    Animator& hud = hud_animator(g, "Hud");
    hud.object().add(*Registry::find(row.name));
    g.step(kFrame);
    for (AnimSlot slot : {AnimSlot::anim1, AnimSlot::anim2})
      EXPECT_EQ(play_on_slot(g, slot, "stbtp"), slot == row.slot);
    EXPECT_EQ(hud.current_state(), "stbtp");
  }
}

}  // namespace
}  // namespace sg
