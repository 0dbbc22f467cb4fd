// The record keepers: labels that show a record of the store (after asking a counter to save its
// count, where the row says), once on their first frame or every frame; and `savehiscorestart`,
// which raises "Highscore" from a start value of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"
#include "scoring/score_counters.hpp"

namespace sg {

/// Which counter a record keeper asks to save first (its field `save`).
enum class SaveFirst : uint8_t { none, GameM, HeadScore };
/// Which configured label a record keeper writes.
enum class RecordLabel : uint8_t { highscoreText, distancetext };

/// What tells the record keepers apart: one row per class, read across as "after SAVES saved,
/// shows PREFIX + the stored KEY + SUFFIX on LABEL, once or every frame".
struct RecordShowRow {
  const char* name;
  SaveFirst saves;                    ///< `savet` on its `save` first
  std::optional<IntKey> int_key;      ///< the record shown (an int key) ...
  std::optional<FloatKey> float_key;  ///< ... or a float key, in its default text form
  RecordLabel label;
  const char* prefix;
  const char* suffix;
  bool every_frame;  ///< shows the stored value every frame (else on its first frame)
};

// clang-format off
inline constexpr RecordShowRow kRecordShows[] = {
  {.name = "GameMsave",              .saves = SaveFirst::GameM,     .int_key = keys::Highscore,   .float_key = std::nullopt,     .label = RecordLabel::highscoreText, .prefix = "",            .suffix = "",    .every_frame = false},
  {.name = "SaveHeadScore",          .saves = SaveFirst::HeadScore, .int_key = keys::HiHeadScore, .float_key = std::nullopt,     .label = RecordLabel::highscoreText, .prefix = "",            .suffix = "",    .every_frame = false},
  {.name = "ScoreTsave",             .saves = SaveFirst::none,      .int_key = keys::HiTScore,    .float_key = std::nullopt,     .label = RecordLabel::highscoreText, .prefix = "",            .suffix = "",    .every_frame = false},
  {.name = "DiatanceInt_save",       .saves = SaveFirst::none,      .int_key = keys::DistanceMax, .float_key = std::nullopt,     .label = RecordLabel::distancetext,  .prefix = "",            .suffix = "",    .every_frame = false},
  {.name = "DiatanceInt_saveupdate", .saves = SaveFirst::none,      .int_key = keys::DistanceMax, .float_key = std::nullopt,     .label = RecordLabel::distancetext,  .prefix = "Record :",    .suffix = "",    .every_frame = true},
  {.name = "distance_rSave",         .saves = SaveFirst::none,      .int_key = std::nullopt,       .float_key = keys::distance,  .label = RecordLabel::distancetext,  .prefix = "",            .suffix = ", M", .every_frame = false},
  {.name = "distanceeSave",          .saves = SaveFirst::none,      .int_key = std::nullopt,       .float_key = keys::Distance,  .label = RecordLabel::distancetext,  .prefix = "Distance : ", .suffix = "",    .every_frame = false},
};
// clang-format on

consteval bool record_rows_valid(const auto& table) {
  for (const RecordShowRow& r : table)
    if ((!r.int_key.has_value()) == (!r.float_key.has_value())) return false;
  return true;
}
static_assert(record_rows_valid(kRecordShows), "a record keeper shows exactly one key");

template <ClassName N>
class RecordShow : public Component {
  static constexpr const RecordShowRow& R = row_named(kRecordShows, N.view());
  using SaveRef = std::conditional_t<R.saves == SaveFirst::HeadScore, Handle<Counter<"HeadScore">>,
                                     Handle<Counter<"GameM">>>;

 public:
  SG_FIELDS_BEGIN(RecordShow);
  SG_FIELD_IF(R.saves != SaveFirst::none, SaveRef, save);
  SG_FIELD_IF(R.label == RecordLabel::highscoreText, Handle<Label>, highscoreText);
  SG_FIELD_IF(R.label == RecordLabel::distancetext, Handle<Label>, distancetext);
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame() requires(R.every_frame) { show(); }

 private:
  void show();
};

/// Adds 1 to its own start value on its first frame and stores it under "Highscore" (truncated)
/// when it beats the stored one.
class savehiscorestart : public Component {
 public:
  static constexpr float COIN_SCORE_AMOUNT = 1;
  SG_FIELDS_BEGIN(savehiscorestart);
  SG_FIELD(float, coinScore) = 0;
  SG_FIELDS_END();

  void on_first_frame();
};

}  // namespace sg
