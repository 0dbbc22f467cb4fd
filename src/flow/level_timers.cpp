#include "flow/level_timers.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/saved_state.hpp"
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

void set_text(const Handle<Label>& label, std::string text) {
  if (Label* l = label.get()) l->text = std::move(text);
}

void set_active(const Handle<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->set_active(active);
}

}  // namespace

// ----- Whole-second countdowns

template <const SecondsCountdownRow& R>
Routine SecondsCountdown<R>::LoseTime() {
  for (;;) {
    co_await seconds(1);
    --timeLeft;
  }
}

template <const SecondsCountdownRow& R>
void SecondsCountdown<R>::on_first_frame() {
  lose_time_ = start_routine(LoseTime());
}

template <const SecondsCountdownRow& R>
void SecondsCountdown<R>::on_frame() {
  set_text(countdownText, R.prefix + std::to_string(timeLeft));
  if (timeLeft > 0) return;
  if (!ended) stop_routine(lose_time_);
  ended = true;
  set_text(countdownText, R.end_text);
  if constexpr (R.disables) set_active(ItemToDisable, false);
}

SG_FAMILY_COMPONENT(Timer_, SecondsCountdown, Timer__row);
SG_FAMILY_COMPONENT(Timer_Disable, SecondsCountdown, Timer_Disable_row);
SG_FAMILY_COMPONENT(Time_Countdown, SecondsCountdown, Time_Countdown_row);

// ----- Level countdowns

float& level_addtime(Game& game) { return game.shared<CountdownTime<TimeCountDown_row>>().addtime; }

template <const LevelCountdownRow& R>
void LevelCountdown<R>::describe(ClassBuilder<LevelCountdown>& c) {
  c.action("AddTime", &LevelCountdown::AddTime);
}

template <const LevelCountdownRow& R>
void LevelCountdown<R>::on_first_frame() {
  game().template shared<CountdownTime<R>>().addtime = timemax;
}

template <const LevelCountdownRow& R>
void LevelCountdown<R>::AddTime() {
  game().template shared<CountdownTime<R>>().addtime += 5;
}

template <const LevelCountdownRow& R>
void LevelCountdown<R>::on_frame() {
  float& addtime = game().template shared<CountdownTime<R>>().addtime;
  if constexpr (R.warning) {
    // At exactly 5 the warning goes on, then off again.
    if (addtime <= 5) set_active(audi, true);
    if (addtime >= 5) set_active(audi, false);
  }
  if (addtime >= 0) {
    addtime -= game().time().delta_time;
    set_text(ScoreText, ": " + format_f0(addtime));
    return;
  }
  if constexpr (R.warning) {
    set_active(ItemToEnable, true);
    set_active(audi, false);
  } else {
    set_active(ItemToDisable, true);
  }
}

SG_FAMILY_COMPONENT(TimeCountDown, LevelCountdown, TimeCountDown_row);
SG_FAMILY_COMPONENT(TimeCountDown2, LevelCountdown, TimeCountDown2_row);

// ----- Time adders

template <const TimeAdderRow& R>
void TimeAdder<R>::describe(ClassBuilder<TimeAdder>& c) {
  if constexpr (R.on_action) c.action("addT", &TimeAdder::addT);
}

template <const TimeAdderRow& R>
void TimeAdder<R>::apply() {
  if constexpr (R.anim_state != nullptr) play_on_slot(game(), AnimSlot::anim1, R.anim_state);
  level_addtime(game()) += R.seconds;
}

SG_FAMILY_COMPONENT(TimeCountAdd, TimeAdder, TimeCountAdd_row);
SG_FAMILY_COMPONENT(TimeCountAdd2, TimeAdder, TimeCountAdd2_row);
SG_FAMILY_COMPONENT(TimeCountAdd3, TimeAdder, TimeCountAdd3_row);
SG_FAMILY_COMPONENT(TimeCountAdd6, TimeAdder, TimeCountAdd6_row);
SG_FAMILY_COMPONENT(TimeCountAdd10, TimeAdder, TimeCountAdd10_row);
SG_FAMILY_COMPONENT(TimeCounttakeaway3, TimeAdder, TimeCounttakeaway3_row);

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
  cashValue -= kPrice;
  change_cash(game(), -kPrice);
}

SG_COMPONENT(buyturn);

}  // namespace sg
