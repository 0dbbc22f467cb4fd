// Distance records: measuring components find the player (the object named "playerr") on their
// first frame and measure how far their own object stands from it, keep that in a value shared by
// their class and raise a record of the store; labels show the last distance. Placed where a shot
// lands, a measurer gives the shot's distance. `distancee` measures from a checkpoint instead.
#pragma once

#include <cstdint>
#include <optional>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// The name of the object distances are measured from.
inline constexpr const char* kPlayerObjectName = "playerr";

/// A distance rounded to centimetres, an exact half to the even centimetre (57.125 -> 57.12).
float round_to_centimetres(float metres);

/// When a measurer raises its record.
enum class RecordAt : uint8_t { first_frame, every_frame, sDistance };

/// What tells the measurers apart: one row per class, read across as "measures from FROM (rounded
/// to centimetres or not) on its first frame or every frame, raises RECORD at RECORD_AT".
struct MeasureRow {
  const char* name;
  bool from_checkpoint;                  ///< from its `checkpoint` (else from "playerr")
  bool every_frame;                      ///< measures every frame (else once, on its first frame)
  bool rounds;                           ///< rounded to centimetres
  std::optional<IntKey> int_record;      ///< the record raised (truncated) ...
  std::optional<FloatKey> float_record;  ///< ... or this one
  RecordAt record_at;
  bool resets;  ///< its first frame sets the shared distance to 0 first
  bool shows;   ///< writes "D" + distance (one decimal) + "  .m" to `distancetext`
};

// clang-format off
inline constexpr MeasureRow kMeasures[] = {
  {.name = "DiatanceInt_Sart",   .from_checkpoint = false, .every_frame = false, .rounds = true,  .int_record = keys::DistanceMax, .float_record = std::nullopt,    .record_at = RecordAt::first_frame, .resets = false, .shows = false},
  {.name = "Alld",               .from_checkpoint = false, .every_frame = false, .rounds = true,  .int_record = keys::DistanceMax, .float_record = std::nullopt,    .record_at = RecordAt::sDistance,   .resets = false, .shows = false},
  {.name = "All_buttle",         .from_checkpoint = false, .every_frame = false, .rounds = true,  .int_record = std::nullopt,      .float_record = keys::distance, .record_at = RecordAt::first_frame, .resets = false, .shows = false},
  {.name = "distance_r_onStart", .from_checkpoint = false, .every_frame = false, .rounds = true,  .int_record = std::nullopt,      .float_record = keys::distance, .record_at = RecordAt::first_frame, .resets = false, .shows = false},
  {.name = "distance_r",         .from_checkpoint = false, .every_frame = true,  .rounds = true,  .int_record = std::nullopt,      .float_record = keys::distance, .record_at = RecordAt::every_frame, .resets = false, .shows = false},
  {.name = "distancee",          .from_checkpoint = true,  .every_frame = true,  .rounds = false, .int_record = std::nullopt,      .float_record = keys::Distance, .record_at = RecordAt::every_frame, .resets = true,  .shows = true},
};
// clang-format on

consteval bool measure_rows_valid(const auto& table) {
  for (const MeasureRow& r : table) {
    if ((!r.int_record.has_value()) == (!r.float_record.has_value())) return false;
    if ((r.record_at == RecordAt::every_frame) != r.every_frame) return false;
  }
  return true;
}
static_assert(measure_rows_valid(kMeasures),
              "a measurer raises exactly one record, every frame only if it measures so");

/// The distance a measurer class last measured, shared by the whole game.
template <ClassName N>
struct MeasuredDistance {
  float distance = 0;
};

template <ClassName N>
class Measure : public Component {
  static constexpr const MeasureRow& R = row_named(kMeasures, N.view());

 public:
  SG_FIELDS_BEGIN(Measure);
  SG_FIELD_IF(R.from_checkpoint, Handle<SceneObject>, checkpoint);
  SG_FIELD_IF(R.shows, Handle<Label>, distancetext);
  SG_STATE_IF(!R.from_checkpoint, Handle<SceneObject>, playerr);  ///< found by name on the first frame
  SG_FIELDS_END();

  static void describe(ClassBuilder<Measure>& c);
  void on_first_frame();
  void on_frame() requires(R.every_frame) { measure(); }

  /// The class's shared distance.
  float& distance() const;
  /// Raises the record with the shared distance when it beats it (`Alld`'s save action).
  void sDistance();

 private:
  void measure();
};

/// What tells the distance labels apart: one row per class (each shows one measurer's distance).
struct DistanceLabelRow {
  const char* name;
  const char* source;  ///< the measurer class whose shared distance it shows
  bool resets_source;  ///< its first frame sets that distance to 0
};

// clang-format off
inline constexpr DistanceLabelRow kDistanceLabels[] = {
  {.name = "DiatanceInt_text", .source = "DiatanceInt_Sart", .resets_source = false},
  {.name = "Alld_text",        .source = "Alld",             .resets_source = true},
};
// clang-format on

/// Shows "m : " + the source's distance (truncated to whole metres) every frame.
template <ClassName N>
class DistanceLabel : public Component {
  static constexpr const DistanceLabelRow& R = row_named(kDistanceLabels, N.view());

 public:
  SG_FIELDS_BEGIN(DistanceLabel);
  SG_FIELD(Handle<Label>, distancetext);
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
};

/// The copy of a source's distance a distance label class shows, shared by the whole game.
template <ClassName N>
struct ShownDistance {
  float Dscore = 0;
};

}  // namespace sg
