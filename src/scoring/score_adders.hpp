// The adders: each acts once, on the first frame of the object that carries it (or at a control's
// action), so the hit path scores by spawning or activating an object with the right adder. An
// adder plays an announcement on the HUD's animator slot, gives the level countdown bonus seconds,
// changes a shared count and refreshes a counter, in that order; it works without a counter of its
// kind in the scene.
#pragma once

#include <cstdint>

#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"
#include "scoring/score_counters.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

/// What an adder calls last (`times` times), each naming the adder as the cause.
using AdderCall = void (*)(Component& by);
/// `GetCoin` on the shared `score_` (+5 to its score).
void score_points_coin(Component& by);
/// `findPage` on the shared tally of that class.
void find_life_page(Component& by);
void find_head_page(Component& by);
/// +1 and `updateCanvas` on the shared tally of that class.
void add_head_page(Component& by);
void add_terrorist_page(Component& by);

/// What tells the adders apart: one row per class, read across as "play ANIM, give SECONDS, add BY
/// to COUNT, then call THEN TIMES times" (at ACTION instead of the first frame, where it has one).
struct ScoreAdderRow {
  const char* name;
  const char* anim;              ///< state played on the slot `anim1`, or null
  float seconds;                 ///< bonus seconds for the level countdown
  Count count;                   ///< the shared count it changes
  int32_t by;                    ///< by how much (negative takes)
  AdderCall then;                ///< the refresh it calls last (when `times` is above 0)
  int times;                     ///< how often
  const char* action = nullptr;  ///< acts at this action (any number of times), not on its first frame
};

// clang-format off
inline constexpr ScoreAdderRow kScoreAdders[] = {
  {.name = "score_points",           .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = score_points_coin,  .times = 1},
  {.name = "ScoreHeadshotScore_",    .anim = nullptr,      .seconds = 0, .count = Count::headValue,   .by = 1,  .then = nullptr,            .times = 0},
  {.name = "ScoreTadd",              .anim = nullptr,      .seconds = 0, .count = Count::TValue,      .by = 1,  .then = nullptr,            .times = 0},
  {.name = "ScorebottlePoints",      .anim = nullptr,      .seconds = 0, .count = Count::bottleValue, .by = 1,  .then = nullptr,            .times = 0},
  {.name = "ScoreCivilianPoints",    .anim = nullptr,      .seconds = 0, .count = Count::civilValue,  .by = 1,  .then = nullptr,            .times = 0},
  {.name = "ScoreCashAdd",           .anim = nullptr,      .seconds = 0, .count = Count::cashValue_,  .by = 1,  .then = nullptr,            .times = 0},
  {.name = "ScoreCashAdd_anim",      .anim = "bottleCash", .seconds = 0, .count = Count::cashValue_,  .by = 1,  .then = nullptr,            .times = 0},
  {.name = "addHeadScore",           .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = refresh_head_score, .times = 1},
  {.name = "addHeadScore2",          .anim = nullptr,      .seconds = 0, .count = Count::HeadShot,    .by = 4,  .then = nullptr,            .times = 0},
  {.name = "addpoints_",             .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = refresh_game_m,     .times = 1},
  {.name = "addpoints_add1",         .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = refresh_game_m,     .times = 1},
  {.name = "addpoints_add3",         .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = refresh_game_m,     .times = 3},
  {.name = "addpoints_add5",         .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = refresh_game_m,     .times = 5},
  {.name = "_b",                     .anim = "stbtp",      .seconds = 1, .count = Count::coinScore,   .by = 2,  .then = refresh_game_m,     .times = 1},
  {.name = "_h",                     .anim = "stbtp",      .seconds = 1, .count = Count::coinScore,   .by = 2,  .then = refresh_game_m,     .times = 1},
  {.name = "_h2",                    .anim = "stbtp",      .seconds = 2, .count = Count::coinScore,   .by = 2,  .then = refresh_game_m,     .times = 1},
  {.name = "_m",                     .anim = "stbtp",      .seconds = 1, .count = Count::coinScore,   .by = 1,  .then = refresh_game_m,     .times = 1},
  {.name = "All_Body",               .anim = nullptr,      .seconds = 3, .count = Count::none,        .by = 0,  .then = refresh_game_m,     .times = 2},
  {.name = "All_BodyAnim",           .anim = nullptr,      .seconds = 1, .count = Count::coinScore,   .by = 2,  .then = refresh_game_m,     .times = 1},
  {.name = "All_bottle",             .anim = "stbtp",      .seconds = 1, .count = Count::none,        .by = 0,  .then = refresh_head_score, .times = 1},
  {.name = "All_bottle2",            .anim = "stbtp",      .seconds = 2, .count = Count::HeadShot,    .by = 2,  .then = refresh_head_score, .times = 1},
  {.name = "All_bottle3",            .anim = "stbtp",      .seconds = 5, .count = Count::HeadShot,    .by = 5,  .then = refresh_head_score, .times = 1},
  {.name = "All_head",               .anim = nullptr,      .seconds = 6, .count = Count::headValue,   .by = 1,  .then = refresh_game_m,     .times = 5},
  {.name = "takecashAnim",           .anim = "sthtp",      .seconds = 0, .count = Count::coinScore,   .by = -5, .then = refresh_game_m,     .times = 1},
  {.name = "animD",                  .anim = "distance",   .seconds = 0, .count = Count::none,        .by = 0,  .then = nullptr,            .times = 0},
  {.name = "takeAmmo",               .anim = "sthtp",      .seconds = 0, .count = Count::shots,       .by = -1, .then = nullptr,            .times = 0},
  {.name = "AddAmmo",                .anim = nullptr,      .seconds = 0, .count = Count::shots,       .by = 1,  .then = nullptr,            .times = 0},
  {.name = "Add5Ammo",               .anim = "hitp",       .seconds = 0, .count = Count::shots,       .by = 2,  .then = nullptr,            .times = 0},
  {.name = "AddAmmobotton",          .anim = nullptr,      .seconds = 0, .count = Count::shots,       .by = 5,  .then = nullptr,            .times = 0, .action = "adAmmo"},
  {.name = "Instance_UI_Score",      .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = find_life_page,     .times = 1},
  {.name = "Instance_UI_Score_Down", .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = find_head_page,     .times = 1},
  {.name = "Instance_UI_Score_Up",   .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = add_head_page,      .times = 1},
  {.name = "Instance_UI_Score_Up1",  .anim = nullptr,      .seconds = 0, .count = Count::none,        .by = 0,  .then = add_terrorist_page, .times = 1},
};
// clang-format on

/// True when each row's count and amount go together.
consteval bool adder_rows_valid(const auto& table) {
  for (const ScoreAdderRow& r : table)
    if ((r.count == Count::none) != (r.by == 0)) return false;
  return true;
}
static_assert(adder_rows_valid(kScoreAdders),
              "an adder's row names a count without an amount, or an amount without a count");

/// Acts once on its first frame (or at every call of its row's action).
template <ClassName N>
class ScoreAdder : public Component {
  static constexpr const ScoreAdderRow& R = row_named(kScoreAdders, N.view());

 public:
  static void describe(ClassBuilder<ScoreAdder>& c);
  void on_first_frame() requires(R.action == nullptr) { act(); }
  /// Plays, gives, adds and refreshes as its row says.
  void act();
};

/// Adds `rounds` to the shots left (what a reward of rounds pays), naming `by` as the cause.
int32_t add_rounds(Component& by, int32_t rounds);

}  // namespace sg
