/*
 * Shows a stored record on a label once, on the first frame, with table rows choosing the key,
 * label and text. A separate component offers its own coin count as a high score.
 */
#include "scoring/records.hpp"

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void RecordShow<N>::on_first_frame() {
  if constexpr (R.saves != SaveFirst::none) {
    // Saving comes before show() reads the store, so a record raised by this save already appears
    // in the text.
    if (auto* c = save.get())
      c->savet();
    else
      warn_once("save", "`save` is not set: no count is saved before the record is shown");
  }
  show();
}

template <ClassName N>
[[gnu::used]] void RecordShow<N>::show() {
  Label* l = R.label == RecordLabel::highscoreText ? highscoreText.get() : distancetext.get();
  if (!l) {
    warn_once("label", "its label is not set: the record is not shown");
    return;
  }
  if constexpr (R.int_key.has_value())
    write_label(l, R.prefix, read_key(game().store(), *R.int_key), R.suffix);
  else
    write_label(l, R.prefix, read_key(game().store(), *R.float_key), R.suffix);
}

SG_FAMILY(RecordShow, kRecordShows);

void savehiscorestart::on_first_frame() {
  coinScore += COIN_SCORE_AMOUNT;
  write_record(game().store(), keys::Highscore, coinScore);
}

SG_COMPONENT(savehiscorestart);

}  // namespace sg
