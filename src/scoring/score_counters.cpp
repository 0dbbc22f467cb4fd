/*
 * Runs the HUD counters from their table rows, and the two float scores that keep their own value.
 * A counter resets its shared count on its first frame; after that adders change the count, and
 * the counter reads it back to write its label, record or threshold objects. Rows shown every
 * frame need no call, while the others wait for their refresh action. Adders reach that refresh
 * through the handle a published counter leaves in the game on its first frame.
 */
#include "scoring/score_counters.hpp"

#include "core/saved_state.hpp"
#include "flow/level_state.hpp"
#include "platform/kits/games/games_services.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/achievement_report.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void Counter<N>::describe(ClassBuilder<Counter>& c) {
  if constexpr (R.refresh != nullptr) c.action(R.refresh, &Counter::refresh);
  if constexpr (R.unlocks) c.action("unlockAchive", &Counter::unlockAchive);
  if constexpr (R.record_when == RecordWhen::on_savet) c.action("savet", &Counter::savet);
}

template <ClassName N>
[[gnu::used]] Label* Counter<N>::label() const {
  // The switch covers each `CounterLabel`, so `h` is set before it is dereferenced below; a new
  // label needs its own case here.
  const Handle<Label>* h = nullptr;
  switch (R.label) {
    case CounterLabel::coinText:
      h = &coinText;
      break;
    case CounterLabel::headText:
      h = &headText;
      break;
    case CounterLabel::headShot:
      h = &headShot;
      break;
    case CounterLabel::TShot:
      h = &TShot;
      break;
    case CounterLabel::bottleShot:
      h = &bottleShot;
      break;
    case CounterLabel::civilShot:
      h = &civilShot;
      break;
    case CounterLabel::cash_:
      h = &cash_;
      break;
    case CounterLabel::distancet:
      h = &distancet;
      break;
  }
  return h->get();
}

template <ClassName N>
[[gnu::used]] void Counter<N>::on_first_frame() {
  // Going through `set_count` tells listeners of the reset when the count was not already at its
  // start value. The label is not written here, so a counter without `every_frame` leaves its text
  // alone until the first refresh.
  set_count(game(), R.count, R.reset_to, *this);
  if constexpr (R.published) game().template shared<PublishedCounter<N>>().instance = Handle<Counter>(this);
}

template <ClassName N>
[[gnu::used]] void Counter<N>::show() {
  Label* l = label();
  if (!l) {
    warn_once("label", "its label is not set: the count is not shown");
    return;
  }
  write_label(l, R.prefix, value(), R.suffix);
}

// The copy comes first so that the label shows this frame's value: with `HeadShot` at 7,
// `Scorenow` sets `Dscore` to 7 and writes "m : 7".
template <ClassName N>
[[gnu::used]] void Counter<N>::show_every_frame() {
  // A copy for display only: not a change anyone is told of.
  if constexpr (R.copies != Count::none) count_of(game(), R.count) = count_of(game(), R.copies);
  show();
  if constexpr (R.precision_at != 0)
    if (value() == R.precision_at) report_precision(game());
  if constexpr (R.record_when == RecordWhen::every_frame) write_record(game().store(), *R.record, value());
  // `TakeAmmoScore` starts at 4, so four `takeAmmo` adders bring it to 0 and activate `EndG`. The
  // test is `<=` because counts are not held at 0 and can go negative.
  if constexpr (R.ends)
    if (value() <= 0) {
      if (SceneObject* o = EndG.get())
        o->set_active(true);
      else
        warn_once("EndG", "`EndG` is not set: nothing ends when the count runs out");
    }
}

template <ClassName N>
[[gnu::used]] void Counter<N>::refresh() {
  // Adds before showing, so the label includes the amount: `GameM_` at 6 shows 7. Rows that add 0
  // only show what adders have already put in the count.
  if constexpr (R.refresh_adds != 0) add_to_count(game(), R.count, R.refresh_adds, *this);
  show();
  if constexpr (R.unlocks) unlockAchive();
}

template <ClassName N>
[[gnu::used]] void Counter<N>::unlockAchive() {
  if constexpr (R.unlocks) {
    auto on = [this](const Handle<SceneObject>& h, const char* field) {
      if (SceneObject* o = h.get()) {
        if (!o->active_self()) o->set_active(true);  // switched once; later refreshes find it on
      } else {
        warn_once(field, std::string("`") + field + "` is not set: its achievement is not triggered");
      }
    };
    // The second threshold is tested inside the first, as 100 implies 50; a score that jumps from
    // 40 to 120 switches on both objects in one call. Nothing here switches them off if the score
    // falls again.
    if (value() >= kAchieve1Score) {
      on(DAchive1, "DAchive1");
      if (value() >= kAchieve2Score) on(DAchive2, "DAchive2");
    }
  }
}

template <ClassName N>
[[gnu::used]] void Counter<N>::savet() {
  if constexpr (R.record.has_value()) write_record(game().store(), *R.record, value());
}

SG_FAMILY(Counter, kCounters);

namespace {
template <ClassName N>
void refresh_published(Component& by) {
  if (Counter<N>* c = by.game().shared<PublishedCounter<N>>().instance.get())
    c->refresh();
  else
    by.warn_once(N.view(), std::string("no ") + std::string(N.view()) +
                               " has run its first frame in this game: there is no label to refresh");
}
}  // namespace

void refresh_game_m(Component& by) { refresh_published<"GameM">(by); }
void refresh_head_score(Component& by) { refresh_published<"HeadScore">(by); }

// ----- score_

void score_::describe(ClassBuilder<score_>& c) {
  c.action("GetCoin", &score_::GetCoin).action("UpdateScores", &score_::UpdateScores);
}

void score_::on_first_frame() {
  game().shared<PublishedScore>().instance = Handle<score_>(this);
  UpdateScores();
}

// Works on this object's own float, not on a shared count. A missing label only logs, so the
// record is still written.
void score_::GetCoin() {
  coinScore += COIN_SCORE_AMOUNT;
  UpdateScores();
  write_record(game().store(), keys::Highscore, coinScore);
}

void score_::UpdateScores() {
  if (Label* l = coinText.get())
    write_label(l, "", coinScore);
  else
    warn_once("coinText", "`coinText` is not set: the score is not shown");
}

SG_COMPONENT(score_);

// ----- ScoreByTime_

void ScoreByTime_::on_first_frame() { hiScoreCount = read_key(game().store(), keys::hiTime); }

void ScoreByTime_::on_frame() {
  // Points come for time played: an ended level's clock stands, and so does its time score.
  if (!scoreIncrease || level_over(game())) return;
  // Scaled by the frame's duration, so the score follows time and not frame rate: at 2 points per
  // second, a frame of 0.5 s adds 1.
  scoreCount += pointsPerSeconds * game().time().delta_time;
  // The best score is read from the store once, on the first frame, and then kept in memory. Once
  // passed, it follows the running score, and the key is written on each frame that raises it.
  if (beats_record(scoreCount, hiScoreCount)) {
    hiScoreCount = scoreCount;
    write_key(game().store(), keys::hiTime, hiScoreCount);
  }
  // Both labels are written after the record check, so they agree on the frame a record falls.
  // Either may be unset and is then skipped without a log.
  if (Label* l = time.get()) {
    l->text.assign(" Time : ");
    append_fixed(l->text, scoreCount, 1);
  }
  if (Label* l = hitime.get()) {
    l->text.assign(" hiTime : ");
    append_fixed(l->text, hiScoreCount, 1);
  }
}

SG_COMPONENT(ScoreByTime_);

}  // namespace sg
