/*
 * Carries out an adder's row: an animation, bonus seconds, a change to a shared count, then calls
 * on a counter. The counts belong to the game, so they change even when no counter is there to
 * show them. The calls that need a live `score_` or page tally find it through a handle shared by
 * the game, and without one they log once and do nothing.
 */
#include "scoring/score_adders.hpp"

#include <string>

#include "flow/level_timers.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/page_tallies.hpp"
#include "scoring/score_counters.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

/// Calls `f` on the shared instance in `slot`; without one, `by` logs once that `what` has none.
template <class T, class F>
void on_published(Component& by, const Handle<T>& slot, std::string_view what, F f) {
  if (T* t = slot.get())
    f(*t);
  else
    by.warn_once(what, std::string("no ") + std::string(what) + " is in this game: nothing is counted");
}

template <ClassName N>
const Handle<PageTally<N>>& tally(Component& by) {
  return by.game().shared<PublishedTally<N>>().instance;
}

}  // namespace

void score_points_coin(Component& by) {
  on_published(by, by.game().shared<PublishedScore>().instance, "score_", [](score_& s) { s.GetCoin(); });
}
void find_life_page(Component& by) {
  on_published(by, tally<"Instance_UI_Canvas">(by), "Instance_UI_Canvas", [](auto& t) { t.findPage(); });
}
void find_head_page(Component& by) {
  on_published(by, tally<"Instance_UI_Canvas_Count_Up_Down">(by), "Instance_UI_Canvas_Count_Up_Down",
               [](auto& t) { t.findPage(); });
}
void add_head_page(Component& by) {
  on_published(by, tally<"Instance_UI_Canvas_Count_Up_Down">(by), "Instance_UI_Canvas_Count_Up_Down",
               [](auto& t) { t.findPage_Add(); });
}
void add_terrorist_page(Component& by) {
  on_published(by, tally<"Instance_UI_Canvas_Count_Up_Down1">(by), "Instance_UI_Canvas_Count_Up_Down1",
               [](auto& t) { t.findPage_Add(); });
}

template <ClassName N>
[[gnu::used]] void ScoreAdder<N>::describe(ClassBuilder<ScoreAdder>& c) {
  // Registered only for rows with an action; the other rows act from `on_first_frame`, so no adder
  // does both.
  if constexpr (R.action != nullptr) c.action(R.action, &ScoreAdder::act);
}

// The count changes before the refresh, which reads it. With `coinScore` at 48, `All_BodyAnim`
// adds 2, and the refresh of `GameM` then shows 50 and switches on `DAchive1`.
template <ClassName N>
[[gnu::used]] void ScoreAdder<N>::act() {
  if constexpr (R.anim != nullptr) play_on_slot(game(), AnimSlot::anim1, R.anim);
  if constexpr (R.seconds != 0) level_addtime(game()) += R.seconds;
  if constexpr (R.count != Count::none) add_to_count(game(), R.count, R.by, *this);
  // `then` is null in rows whose `times` is 0, so a row with a higher `times` must name a
  // function.
  for (int i = 0; i < R.times; ++i) R.then(*this);
}

SG_FAMILY(ScoreAdder, kScoreAdders);

int32_t add_rounds(Component& by, int32_t rounds) {
  return add_to_count(by.game(), Count::shots, rounds, by);
}

}  // namespace sg
