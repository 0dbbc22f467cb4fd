/*
 * Checks components that let a player pick one of several things: carousels that show one child at
 * a time, and a group of buttons in which the chosen one is locked. The carousels set themselves
 * up in their first frame, so a step comes before the checks. After that, the calls that change
 * the choice act at once and no frame is run between them.
 */
#include "toolkit/pickers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "support/family_members.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using testkit::for_each_member;
using testkit::kFrame;

/// Which children are active.
std::vector<bool> shown(SceneObject& o) {
  std::vector<bool> s;
  // Goes through the direct children in their order, so position i in the result is the child that
  // a carousel's `index` of i means.
  for (size_t i = 0; i < o.transform().child_count(); ++i)
    s.push_back(o.transform().child(i).object().active_self());
  return s;
}

// Three children make both ends visible: left from 0 goes to 2, right from 2 goes back to 0, and
// right again gives 1.
TEST(Carousels, ShowOneChildAndGoRoundAtTheEnds) {
  for_each_member<Carousel, kCarousels>([&]<class C>(const CarouselRow& row) {
    SCOPED_TRACE(row.name);
    Game g;
    SceneObject& o = g.create_object("Characters");
    for (int i = 0; i < 3; ++i) g.create_object("C" + std::to_string(i), &o);
    C& c = o.add<C>();
    g.step(kFrame);
    EXPECT_EQ(shown(o), (std::vector<bool>{true, false, false}));
    c.ToggleLeft();
    EXPECT_EQ(shown(o), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(c.index, 2);
    c.ToggleRight();
    EXPECT_EQ(shown(o), (std::vector<bool>{true, false, false}));
    c.ToggleRight();
    EXPECT_EQ(shown(o), (std::vector<bool>{false, true, false}));
  });
}

TEST(Carousels, AnIndexOutsideTheChildrenOrNoChildrenIsSaidOnce) {
  Game g;
  SceneObject& o = g.create_object("Characters");
  for (int i = 0; i < 2; ++i) g.create_object("C" + std::to_string(i), &o);
  // Index 7 with two children: the first child is shown instead, as checked below.
  o.add<Carousel<"EntityArray">>().index = 7;
  SceneObject& empty = g.create_object("Empty");
  auto& none = empty.add<Carousel<"EntityArray1">>();
  g.step(kFrame);
  EXPECT_EQ(shown(o), (std::vector<bool>{true, false}));
  none.ToggleRight();
  none.ToggleLeft();
  int said = 0;
  // The `||` gives one per line at most. Two lines are expected in all, one from each carousel,
  // though the empty one is toggled twice after its first frame.
  for (auto& l : g.log().lines())
    said += l.find("index 7 is outside") != std::string::npos || l.find("no children") != std::string::npos;
  EXPECT_EQ(said, 2);
}

TEST(DisableButtons, ThePressedChoiceStaysUnusableUntilAnotherIsPressed) {
  Game g;
  SceneObject& o = g.create_object("Picks");
  auto& d = o.add<DisableButtons_>();
  Button* b[3];
  for (int i = 0; i < 3; ++i) b[i] = &g.create_object("B" + std::to_string(i)).add<Button>();
  d.pick1_ = b[0], d.pick2_ = b[1], d.pick3_ = b[2];
  // Pressing a choice locks its own button and frees the others, so the later press of the third
  // must make the second usable again.
  d.pick2();
  EXPECT_TRUE(b[0]->interactable);
  EXPECT_FALSE(b[1]->interactable);
  EXPECT_TRUE(b[2]->interactable);
  d.pick3();
  EXPECT_TRUE(b[1]->interactable);
  EXPECT_FALSE(b[2]->interactable);
}

}  // namespace
}  // namespace sg
