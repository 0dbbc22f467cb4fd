// The page-style tallies of the HUD: a count of lives, heads or terrorists shown on a label, moved
// by the adders through the class's shared instance; when the count reaches its limit a configured
// object (a light, a panel) is switched off.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What tells the tallies apart: one row per class, read across as "shows PREFIX + found (+ "/" +
/// total), `findPage` moves the count by STEP and switches off at the limit, ...".
struct PageTallyRow {
  const char* name;
  const char* prefix;  ///< joined directly before the count
  bool shows_total;    ///< "/" + `pagesTotal` follows the count
  int32_t found;       ///< construction default of `pagesFound`
  int32_t total;       ///< construction default of `pagesTotal`
  int32_t step;        ///< what `findPage` adds (negative counts down)
  bool find_page_add;  ///< has `findPage_Add` (+1, no limit check)
  bool record;         ///< keeps the best count under "Record" and shows it every frame
};

// clang-format off
inline constexpr PageTallyRow kPageTallies[] = {
  {.name = "Instance_UI_Canvas",                .prefix = "Life ",      .shows_total = true,  .found = 0, .total = 4, .step = +1, .find_page_add = false, .record = false},
  {.name = "Instance_UI_Canvas_Count_Up_Down",  .prefix = "Head ",      .shows_total = false, .found = 3, .total = 4, .step = -1, .find_page_add = true,  .record = false},
  {.name = "Instance_UI_Canvas_Count_Up_Down1", .prefix = "Terrorist ", .shows_total = false, .found = 0, .total = 0, .step = -1, .find_page_add = true,  .record = true},
};
// clang-format on

/// A tally; the last one created is the class's shared instance.
template <ClassName N>
class PageTally : public Component {
  static constexpr const PageTallyRow& R = row_named(kPageTallies, N.view());

 public:
  SG_FIELDS_BEGIN(PageTally);
  SG_FIELD(Handle<SceneObject>, directionalLight);  ///< switched off when the limit is reached
  SG_FIELD(Handle<Label>, txtPages);
  SG_FIELD(std::string, pagesString);  ///< the last text written by `updateCanvas`
  SG_FIELD(int32_t, pagesFound) = R.found;
  SG_FIELD(int32_t, pagesTotal) = R.total;
  SG_FIELD_IF(R.record, Handle<Label>, hiScoreText);
  SG_STATE_IF(R.record, int32_t, hiScoreCount) = 0;
  SG_FIELDS_END();

  static void describe(ClassBuilder<PageTally>& c);
  void on_created();
  void on_first_frame();
  void on_frame() requires(R.record) { keep_record(); }

  /// Writes the count's text to `pagesString` and the label.
  void updateCanvas();
  /// Moves the count by the row's step, shows it, and switches off at the limit: at `pagesTotal`
  /// or more when counting up, at `pagesTotal` or less when counting down.
  void findPage();
  /// Adds 1 and shows it (no limit check).
  void findPage_Add();

 private:
  void keep_record();
};

/// The last tally of class N created in this game (null before any).
template <ClassName N>
struct PublishedTally {
  Handle<PageTally<N>> instance;
};

}  // namespace sg
