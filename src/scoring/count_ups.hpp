// The end-of-level count-ups: when the panel is enabled, each label counts from 0 up to one of the
// shared counts (or the cash balance), one step at a time with a pause in game time per step; some
// steps sound, show a star at its count, pay 100 cash, spawn an object or report an achievement.
#pragma once

#include <array>
#include <cstdint>

#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

/// Which configured label a count-up writes (each is a field of that name).
enum class CountUpLabel : uint8_t { coinText, headText, headShot, TShot, cash_, civilShot, CashDisplay };

/// The cash a count-up that pays gives for each unit it counts.
inline constexpr int32_t kCashPerCountedUnit = 100;

/// What tells the count-ups apart: one row per class, read across as "counts up to COUNT (or the
/// cash), first FIRST + 0, waits PAUSE, then per step STEP + n, waits STEP_PAUSE, and then ...".
struct CountUpRow {
  const char* name;
  Count count;  ///< the shared count it counts up to ...
  bool cash;    ///< ... or the cash balance
  CountUpLabel label;
  const char* first;             ///< the initial label's prefix (count 0)
  const char* step;              ///< each step's prefix
  float pause;                   ///< seconds of game time before the first step
  float step_pause;              ///< after each step's label, before its effects
  bool sound;                    ///< plays the audio source of its object at each step
  std::array<int32_t, 6> stars;  ///< `star1`... shown at these counts (0: no such star)
  bool spawns;                   ///< spawns `spawnthis` at `shotSpawn` at each step
  bool pays;                     ///< plays "AddCash" on `anim2` and pays 100 cash at each step
  bool precision;                ///< reports the Precision achievement at each step
};

// clang-format off
inline constexpr CountUpRow kCountUps[] = {
  {.name = "GameMAnim",                    .count = Count::coinScore,   .cash = false, .label = CountUpLabel::coinText,    .first = "",            .step = "",            .pause = 1.5, .step_pause = 0.05, .sound = true,  .stars = {20, 50, 80, 100, 120}, .spawns = false, .pays = false, .precision = false},
  {.name = "HeadScoreAnimate",             .count = Count::HeadShot,    .cash = false, .label = CountUpLabel::headText,    .first = "",            .step = "",            .pause = 1.5, .step_pause = 0.05, .sound = true,  .stars = {5, 10, 20, 40, 80, 100}, .spawns = false, .pays = false, .precision = true},
  {.name = "ScoreHeadShotAnimate_",        .count = Count::headValue,   .cash = false, .label = CountUpLabel::headShot,    .first = "HeadShot : ", .step = "HeadShot : ", .pause = 1,   .step_pause = 1,    .sound = false, .stars = {5, 10, 20},          .spawns = true,  .pays = false, .precision = false},
  {.name = "ScoreHeadShotAnimateDisable_", .count = Count::headValue,   .cash = false, .label = CountUpLabel::headShot,    .first = "HeadShot : ", .step = ": ",          .pause = 2,   .step_pause = 0.5,  .sound = false, .stars = {5, 10, 15},          .spawns = false, .pays = false, .precision = false},
  {.name = "ScoreTanim",                   .count = Count::TValue,      .cash = false, .label = CountUpLabel::TShot,       .first = "TShot : ",    .step = "TShot : ",    .pause = 1,   .step_pause = 1,    .sound = false, .stars = {},                   .spawns = false, .pays = false, .precision = false},
  {.name = "ScoreCashAnimate",             .count = Count::cashValue_,  .cash = false, .label = CountUpLabel::cash_,       .first = " : ",         .step = ": ",          .pause = 2,   .step_pause = 1,    .sound = false, .stars = {},                   .spawns = false, .pays = true,  .precision = false},
  {.name = "ScoreCivilianAnimate",         .count = Count::civilValue,  .cash = false, .label = CountUpLabel::civilShot,   .first = "penalty : ",  .step = "Cash : ",     .pause = 1,   .step_pause = 1,    .sound = false, .stars = {},                   .spawns = false, .pays = true,  .precision = false},
  {.name = "GlobalCashAnimation",          .count = Count::none,        .cash = true,  .label = CountUpLabel::CashDisplay, .first = "$ Gold : ",   .step = "$ Gold : ",   .pause = 1,   .step_pause = 0.01, .sound = false, .stars = {},                   .spawns = false, .pays = false, .precision = false},
};
// clang-format on

consteval bool count_up_rows_valid(const auto& table) {
  for (const CountUpRow& r : table) {
    if ((r.count == Count::none) != r.cash) return false;
    for (size_t i = 1; i < r.stars.size(); ++i)  // stars in rising order, the unused ones last
      if (r.stars[i] != 0 && r.stars[i] <= r.stars[i - 1]) return false;
  }
  return true;
}
static_assert(count_up_rows_valid(kCountUps),
              "a count-up counts a count or the cash, with its stars in order");

template <ClassName N>
class CountUp : public Component {
  static constexpr const CountUpRow& R = row_named(kCountUps, N.view());
  static constexpr bool labelled(CountUpLabel l) { return R.label == l; }
  static constexpr bool star(size_t i) { return R.stars[i - 1] != 0; }

 public:
  SG_FIELDS_BEGIN(CountUp);
  SG_FIELD_IF(labelled(CountUpLabel::coinText), Handle<Label>, coinText);
  SG_FIELD_IF(labelled(CountUpLabel::headText), Handle<Label>, headText);
  SG_FIELD_IF(labelled(CountUpLabel::headShot), Handle<Label>, headShot);
  SG_FIELD_IF(labelled(CountUpLabel::TShot), Handle<Label>, TShot);
  SG_FIELD_IF(labelled(CountUpLabel::cash_), Handle<Label>, cash_);
  SG_FIELD_IF(labelled(CountUpLabel::civilShot), Handle<Label>, civilShot);
  SG_FIELD_IF(labelled(CountUpLabel::CashDisplay), Handle<Label>, CashDisplay);
  SG_FIELD_IF(R.spawns, TemplateRef, spawnthis);
  SG_FIELD_IF(R.spawns, Handle<SceneObject>, shotSpawn);
  SG_FIELD_IF(star(1), Handle<SceneObject>, star1);
  SG_FIELD_IF(star(2), Handle<SceneObject>, star2);
  SG_FIELD_IF(star(3), Handle<SceneObject>, star3);
  SG_FIELD_IF(star(4), Handle<SceneObject>, star4);
  SG_FIELD_IF(star(5), Handle<SceneObject>, star5);
  SG_FIELD_IF(star(6), Handle<SceneObject>, star6);
  SG_STATE(int32_t, counted) = 0;  ///< the running count of the count-up now
  SG_FIELDS_END();

  void on_enabled();
  /// The value it counts up to, read again before every step.
  int32_t target() const;

 private:
  Routine AnimateText();
  void write(const char* prefix, int32_t n);
  void step_effects(int32_t n);
  RoutineId routine_;
};

}  // namespace sg
