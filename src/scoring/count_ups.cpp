/*
 * Runs a count-up as one coroutine, started on enabling, that writes a label, waits and applies
 * the step's effects until the target is reached. The row `R` picks the label, texts, pauses and
 * effects, so one template body serves the whole table. `counted` carries the progress, and the
 * `counted_up` callback, if set, receives the final number.
 */
#include "scoring/count_ups.hpp"

#include <string>

#include "core/saved_state.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/achievement_report.hpp"
#include "toolkit/animator_slots.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void CountUp<N>::on_enabled() {
  // A fresh count-up at every enabling; one still running (its component was only disabled) ends.
  stop_routine(routine_);
  // The id is kept so the next enabling can stop this run; otherwise two routines would advance
  // the same `counted`.
  routine_ = start_routine(AnimateText());
}

template <ClassName N>
[[gnu::used]] int32_t CountUp<N>::target() const {
  if constexpr (R.cash)
    return game().template shared<GlobalCashShared>().TotalCash;
  else
    return count_of(game(), R.count);
}

template <ClassName N>
[[gnu::used]] void CountUp<N>::write(const char* prefix, int32_t n) {
  const Handle<Label>* h = nullptr;
  switch (R.label) {
    case CountUpLabel::coinText:
      h = &coinText;
      break;
    case CountUpLabel::headText:
      h = &headText;
      break;
    case CountUpLabel::headShot:
      h = &headShot;
      break;
    case CountUpLabel::TShot:
      h = &TShot;
      break;
    case CountUpLabel::cash_:
      h = &cash_;
      break;
    case CountUpLabel::civilShot:
      h = &civilShot;
      break;
    case CountUpLabel::CashDisplay:
      h = &CashDisplay;
      break;
  }
  if (Label* l = h->get())
    write_label(l, prefix, n);
  else
    warn_once("label", "its label is not set: the count-up is not shown");
}

template <ClassName N>
[[gnu::used]] Routine CountUp<N>::AnimateText() {
  counted = 0;
  write(R.first, 0);
  // Nothing to count: the initial label stays and the count-up is over at once.
  if (target() > 0) {
    co_await seconds(R.pause);
    // A target that grows from 3 to 5 during a pause gets two more steps; one that falls to
    // `counted` or below ends the loop.
    while (counted < target()) {
      ++counted;
      write(R.step, counted);
      co_await seconds(R.step_pause);
      // With both pauses at 1, the label shows 1 after one second and its effects follow at two.
      step_effects(counted);
    }
  }
  if (const auto& done = game().template shared<ScoreEvents>().counted_up) done(*this, counted);
}

template <ClassName N>
[[gnu::used]] void CountUp<N>::step_effects(int32_t n) {
  if constexpr (R.sound) {
    if (AudioSource* a = get<AudioSource>()) a->play();
  }
  if constexpr (R.spawns) {
    if (const SceneObject* at = shotSpawn.get()) {
      game().spawn(spawnthis, at->transform().position(), at->transform().rotation());
    } else {
      warn_once("shotSpawn", "`shotSpawn` is not set: nothing is spawned at the steps");
    }
  }
  const Handle<SceneObject>* stars[] = {&star1, &star2, &star3, &star4, &star5, &star6};
  // `counted` rises by one, so equality misses no star: with {5, 10, 15}, n = 10 matches i = 1 and
  // shows `star2`. Zero marks an unused slot.
  for (size_t i = 0; i < R.stars.size(); ++i)
    if (R.stars[i] != 0 && n == R.stars[i]) {
      if (SceneObject* s = stars[i]->get())
        s->set_active(true);
      else
        warn_once(std::string("star") + std::to_string(i + 1),
                  "a star is not set: it is not shown at its count");
    }
  if constexpr (R.pays) {
    play_on_slot(game(), AnimSlot::anim2, "AddCash");
    // Paid per step, so a count of 7 adds 700 in seven payments.
    change_cash(game(), kCashPerCountedUnit);
  }
  if constexpr (R.precision) report_precision(game());
}

SG_FAMILY(CountUp, kCountUps);

}  // namespace sg
