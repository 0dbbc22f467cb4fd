#include "flow/level_timers.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/saved_state.hpp"
#include "flow/level_state.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {
namespace {

/// Seconds with no decimals, rounded to the nearest whole second (halves away from zero). The last
/// fraction of a second below zero reads 0, not "-0".
std::string format_f0(float seconds) {
  char text[64];
  double whole = std::round(static_cast<double>(seconds));
  std::snprintf(text, sizeof text, "%.0f", whole == 0 ? 0.0 : whole);
  return text;
}

// Written into the label's own text, which keeps its room: a clock sets its label every frame.
void set_text(const Handle<Label>& label, std::string_view text) {
  if (Label* l = label.get(); l && l->text != text) l->text.assign(text);
}

void set_active(const Handle<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->set_active(active);
}

}  // namespace

// ----- Whole-second countdowns

template <ClassName N>
[[gnu::used]] Routine SecondsCountdown<N>::LoseTime() {
  for (;;) {
    co_await seconds(1);
    --timeLeft;
  }
}

template <ClassName N>
[[gnu::used]] void SecondsCountdown<N>::on_first_frame() {
  lose_time_ = start_routine(LoseTime());
}

template <ClassName N>
[[gnu::used]] void SecondsCountdown<N>::on_frame() {
  set_text(countdownText, R.prefix + std::to_string(timeLeft));
  if (timeLeft > 0) return;
  if (!ended) stop_routine(lose_time_);
  ended = true;
  set_text(countdownText, R.end_text);
  if constexpr (R.disables) set_active(ItemToDisable, false);
}

SG_FAMILY(SecondsCountdown, kSecondsCountdowns);

// ----- Level countdowns

float& level_addtime(Game& game) { return game.shared<CountdownTime<"TimeCountDown">>().addtime; }

template <ClassName N>
[[gnu::used]] void LevelCountdown<N>::describe(ClassBuilder<LevelCountdown>& c) {
  c.action("AddTime", &LevelCountdown::AddTime);
}

template <ClassName N>
[[gnu::used]] void LevelCountdown<N>::on_first_frame() {
  game().template shared<CountdownTime<N>>().addtime = timemax;
  start_level(game());
}

template <ClassName N>
[[gnu::used]] void LevelCountdown<N>::AddTime() {
  game().template shared<CountdownTime<N>>().addtime += 5;
}

template <ClassName N>
[[gnu::used]] void LevelCountdown<N>::show_time_up(bool shown) {
  if constexpr (R.item_to_enable)
    set_active(ItemToEnable, shown);
  else
    set_active(ItemToDisable, shown);
}

template <ClassName N>
[[gnu::used]] void LevelCountdown<N>::on_frame() {
  float& addtime = game().template shared<CountdownTime<N>>().addtime;
  if (timeUp && addtime >= 0) {
    // Time given back after it ran out: the time-up screen closes and the level goes on.
    timeUp = false;
    show_time_up(false);
    reopen_level(game());
  }
  if (level_over(game())) return;  // won, lost or out of time: the clock stands still
  if constexpr (R.warns) {
    // At exactly 5 the warning goes on, then off again.
    if (addtime <= 5) set_active(audi, true);
    if (addtime >= 5) set_active(audi, false);
  }
  if (addtime >= 0) {
    addtime -= game().time().delta_time;
    set_text(ScoreText, ": " + format_f0(addtime));
    return;
  }
  if constexpr (R.warns) set_active(audi, false);
  if (!end_level(*this, false, "the time ran out")) return;
  timeUp = true;
  show_time_up(true);
}

SG_FAMILY(LevelCountdown, kLevelCountdowns);

// ----- Time adders

template <ClassName N>
[[gnu::used]] void TimeAdder<N>::describe(ClassBuilder<TimeAdder>& c) {
  if constexpr (R.on_action) c.action("addT", &TimeAdder::addT);
}

template <ClassName N>
[[gnu::used]] void TimeAdder<N>::apply() {
  if constexpr (R.anim_state != nullptr) play_on_slot(game(), AnimSlot::anim1, R.anim_state);
  level_addtime(game()) += R.seconds;
}

SG_FAMILY(TimeAdder, kTimeAdders);

// ----- Continue offer

void buyturn::describe(ClassBuilder<buyturn>& c) { c.action("buyatun", &buyturn::buyatun); }

void buyturn::on_frame() {
  const int32_t total = game().shared<GlobalCashShared>().TotalCash;
  cashValue = total;
  const bool enough = total >= kPrice;
  if (SceneObject* o = buyaturn.get())
    if (Button* b = o->get<Button>()) b->interactable = enough;
  set_text(buyaturnText, enough ? "500 xp to continue" : "500 XP to Continue Not Enough XP");
}

void buyturn::buyatun() {
  set_active(buyaturn, false);
  // The next on_frame overwrites this copy with the shared balance.
  cashValue -= kPrice;
  change_cash(game(), -kPrice);
}

SG_COMPONENT(buyturn);

}  // namespace sg
