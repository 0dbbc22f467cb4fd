// The HUD's counters: each owns one game-wide count (scoring/score_counts.hpp), sets it back on its
// first frame and shows it on a label, every frame or when refreshed. Some keep a record in the
// store, report an achievement at a count, switch objects at thresholds, or end the level when the
// count runs out. Also the two counters of their own kind: `score_` (a float score per object) and
// `ScoreByTime_` (points per second with a float record).
#pragma once

#include <cstdint>
#include <optional>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

/// Which configured label a counter writes (each is a field of that name).
enum class CounterLabel : uint8_t {
  coinText,
  headText,
  headShot,
  TShot,
  bottleShot,
  civilShot,
  cash_,
  distancet
};

/// When a counter stores its count as a record.
enum class RecordWhen : uint8_t { never, every_frame, on_savet };

/// What tells the counters apart: one row per class, read across as "owns COUNT (reset to
/// RESET_TO), shows PREFIX + count + SUFFIX on LABEL every frame or at REFRESH, ...".
struct CounterRow {
  const char* name;
  Count count;                   ///< the count it owns and resets on its first frame
  int32_t reset_to;              ///< what its first frame sets the count to
  CounterLabel label;            ///< the label it writes
  const char* prefix;            ///< joined directly before the number
  const char* suffix;            ///< joined directly after it
  bool every_frame;              ///< writes the label every frame (else only at `refresh`)
  const char* refresh;           ///< the action that writes the label, or null
  int32_t refresh_adds;          ///< added to the count by `refresh` first
  Count copies;                  ///< copied into the count every frame before it is shown
  RecordWhen record_when;        ///< when the count is stored as a record
  std::optional<IntKey> record;  ///< the record's key
  int32_t precision_at;          ///< reports the Precision achievement each frame at this count (0: never)
  bool unlocks;                  ///< activates `DAchive1` at 50 and `DAchive2` at 100, at each refresh
  bool ends;                     ///< activates `EndG` each frame the count is 0 or less
  bool published;                ///< the last one to run its first frame is the class's shared instance
};

// clang-format off
inline constexpr CounterRow kCounters[] = {
  {.name = "GameM",          .count = Count::coinScore,   .reset_to = 0, .label = CounterLabel::coinText,   .prefix = "Score:  ",    .suffix = "",    .every_frame = false, .refresh = "GetCoin", .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::on_savet,    .record = keys::Highscore,   .precision_at = 0,  .unlocks = true,  .ends = false, .published = true},
  {.name = "GameM_",         .count = Count::coinScore_,  .reset_to = 0, .label = CounterLabel::coinText,   .prefix = "Score:  ",    .suffix = "",    .every_frame = false, .refresh = "GetCoin", .refresh_adds = 1, .copies = Count::none,     .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 0,  .unlocks = false, .ends = false, .published = true},
  {.name = "HeadScore",      .count = Count::HeadShot,    .reset_to = 0, .label = CounterLabel::headText,   .prefix = "Score: ",     .suffix = "",    .every_frame = false, .refresh = "GetHeasS",.refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::on_savet,    .record = keys::HiHeadScore, .precision_at = 0,  .unlocks = false, .ends = false, .published = true},
  {.name = "ScoreHeadShot_", .count = Count::headValue,   .reset_to = 0, .label = CounterLabel::headShot,   .prefix = "HeadShot : ", .suffix = "",    .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 20, .unlocks = false, .ends = false, .published = false},
  {.name = "ScoreT",         .count = Count::TValue,      .reset_to = 0, .label = CounterLabel::TShot,      .prefix = "TShot : ",    .suffix = "",    .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::every_frame, .record = keys::HiTScore,    .precision_at = 0,  .unlocks = false, .ends = false, .published = false},
  {.name = "Scorebottle",    .count = Count::bottleValue, .reset_to = 0, .label = CounterLabel::bottleShot, .prefix = "",            .suffix = " /5", .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 0,  .unlocks = false, .ends = false, .published = false},
  {.name = "ScoreCivilian",  .count = Count::civilValue,  .reset_to = 0, .label = CounterLabel::civilShot,  .prefix = ": ",          .suffix = "",    .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 0,  .unlocks = false, .ends = false, .published = false},
  {.name = "ScoreCash_",     .count = Count::cashValue_,  .reset_to = 0, .label = CounterLabel::cash_,      .prefix = ": ",          .suffix = "",    .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 0,  .unlocks = false, .ends = false, .published = false},
  {.name = "Scorenow",       .count = Count::Dscore,      .reset_to = 0, .label = CounterLabel::distancet,  .prefix = "m : ",        .suffix = "",    .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::HeadShot, .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 0,  .unlocks = false, .ends = false, .published = false},
  {.name = "TakeAmmoScore",  .count = Count::shots,       .reset_to = 4, .label = CounterLabel::civilShot,  .prefix = ": ",          .suffix = "",    .every_frame = true,  .refresh = nullptr,   .refresh_adds = 0, .copies = Count::none,     .record_when = RecordWhen::never,       .record = std::nullopt,       .precision_at = 0,  .unlocks = false, .ends = true,  .published = false},
};
// clang-format on

/// The score thresholds of `GameM`'s achievement objects.
inline constexpr int32_t kAchieve1Score = 50, kAchieve2Score = 100;

/// Owns its row's count: resets it on its first frame, shows it, keeps its record.
template <ClassName N>
class Counter : public Component {
  static constexpr const CounterRow& R = row_named(kCounters, N.view());
  static constexpr bool labelled(CounterLabel l) { return R.label == l; }

 public:
  SG_FIELDS_BEGIN(Counter);
  SG_FIELD_IF(R.ends, Handle<SceneObject>, EndG);  ///< activated when the count has run out
  SG_FIELD_IF(labelled(CounterLabel::coinText), Handle<Label>, coinText);
  SG_FIELD_IF(labelled(CounterLabel::headText), Handle<Label>, headText);
  SG_FIELD_IF(labelled(CounterLabel::headShot), Handle<Label>, headShot);
  SG_FIELD_IF(labelled(CounterLabel::TShot), Handle<Label>, TShot);
  SG_FIELD_IF(labelled(CounterLabel::bottleShot), Handle<Label>, bottleShot);
  SG_FIELD_IF(labelled(CounterLabel::civilShot), Handle<Label>, civilShot);
  SG_FIELD_IF(labelled(CounterLabel::cash_), Handle<Label>, cash_);
  SG_FIELD_IF(labelled(CounterLabel::distancet), Handle<Label>, distancet);
  SG_FIELD_IF(R.unlocks, Handle<SceneObject>, DAchive1);  ///< activated at a score of 50
  SG_FIELD_IF(R.unlocks, Handle<SceneObject>, DAchive2);  ///< activated at a score of 100
  SG_FIELDS_END();

  static void describe(ClassBuilder<Counter>& c);
  void on_first_frame();
  void on_frame() requires(R.every_frame) { show_every_frame(); }

  /// The count now.
  int32_t value() const { return count_of(game(), R.count); }
  /// The refresh action (`GetCoin`, `GetHeasS`): adds the row's amount, writes the label, switches
  /// the achievement objects. Adders call it through the shared instance.
  void refresh();
  /// Switches on the achievement objects whose threshold the score has reached.
  void unlockAchive();
  /// Stores the count as the record when it beats the stored one.
  void savet();

 private:
  Label* label() const;
  void show();
  void show_every_frame();
};

/// The last counter of class N to run its first frame in this game (null before any has).
template <ClassName N>
struct PublishedCounter {
  Handle<Counter<N>> instance;
};

/// Calls the refresh of the shared `GameM` (or `HeadScore`); without one, `by` logs once that it
/// has nothing to refresh and nothing happens.
void refresh_game_m(Component& by);
void refresh_head_score(Component& by);

/// A score of its own (a float per object) shown on a plain label; the last one to run its first
/// frame is the shared instance that `score_points` reaches.
class score_ : public Component {
 public:
  static constexpr float COIN_SCORE_AMOUNT = 5;
  SG_FIELDS_BEGIN(score_);
  SG_FIELD(Handle<Label>, coinText);
  SG_FIELD(float, coinScore) = 0;
  SG_FIELDS_END();

  static void describe(ClassBuilder<score_>& c);
  void on_first_frame();
  /// Adds 5, shows the score and stores it as "Highscore" (truncated) when it beats the record.
  void GetCoin();
  /// Shows the score.
  void UpdateScores();
};

/// The shared `score_` (null before any has run its first frame).
struct PublishedScore {
  Handle<score_> instance;
};

/// Points per second while `scoreIncrease` holds and the level runs, with the best kept under "hiTime".
class ScoreByTime_ : public Component {
 public:
  SG_FIELDS_BEGIN(ScoreByTime_);
  SG_FIELD(Handle<Label>, time);
  SG_FIELD(Handle<Label>, hitime);
  SG_FIELD(float, pointsPerSeconds) = 1;
  SG_FIELD(bool, scoreIncrease) = true;
  SG_STATE(float, scoreCount) = 0;
  SG_STATE(float, hiScoreCount) = 0;
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
};

}  // namespace sg
