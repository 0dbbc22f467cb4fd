/*
 * Keeps a count in each tally object, writes it to a label and switches another object off when a
 * step reaches the limit. Each object publishes itself as its class's shared instance on creation,
 * replacing the earlier one. The class with a record also rewrites the label every frame, over the
 * text updateCanvas put there.
 */
#include "scoring/page_tallies.hpp"

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void PageTally<N>::describe(ClassBuilder<PageTally>& c) {
  c.action("updateCanvas", &PageTally::updateCanvas).action("findPage", &PageTally::findPage);
  if constexpr (R.find_page_add) c.action("findPage_Add", &PageTally::findPage_Add);
}

template <ClassName N>
[[gnu::used]] void PageTally<N>::on_created() {
  game().template shared<PublishedTally<N>>().instance = Handle<PageTally>(this);
}

template <ClassName N>
[[gnu::used]] void PageTally<N>::on_first_frame() {
  // Loaded before keep_record first compares; starting from 0, a count of 1 would overwrite a
  // higher stored record.
  if constexpr (R.record) hiScoreCount = read_key(game().store(), keys::Record);
  updateCanvas();
}

template <ClassName N>
[[gnu::used]] void PageTally<N>::updateCanvas() {
  pagesString.assign(R.prefix);
  append_number(pagesString, int64_t{pagesFound});
  if constexpr (R.shows_total) {
    pagesString += '/';
    append_number(pagesString, int64_t{pagesTotal});
  }
  if (Label* l = txtPages.get())
    l->text = pagesString;
  else
    warn_once("txtPages", "`txtPages` is not set: the tally is not shown");
}

template <ClassName N>
[[gnu::used]] void PageTally<N>::findPage() {
  pagesFound += R.step;
  updateCanvas();
  // The comparison follows the sign of the step: counting up from 0 with a total of 4, the fourth
  // call reaches the limit.
  const bool at_limit = R.step > 0 ? pagesFound >= pagesTotal : pagesFound <= pagesTotal;
  if (!at_limit) return;
  if (SceneObject* o = directionalLight.get())
    o->set_active(false);
  else
    warn_once("directionalLight", "`directionalLight` is not set: nothing is switched off at the limit");
}

template <ClassName N>
[[gnu::used]] void PageTally<N>::findPage_Add() {
  ++pagesFound;
  updateCanvas();
}

template <ClassName N>
[[gnu::used]] void PageTally<N>::keep_record() {
  // An equal count writes nothing, so the store is touched only when the record rises.
  if (pagesFound > hiScoreCount) {
    hiScoreCount = pagesFound;
    write_key(game().store(), keys::Record, hiScoreCount);
  }
  write_label(txtPages.get(), " SCORE : ", pagesFound);
  write_label(hiScoreText.get(), " Record : ", hiScoreCount);
}

SG_FAMILY(PageTally, kPageTallies);

}  // namespace sg
