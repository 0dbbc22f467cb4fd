/*
 * Measures how far a component's object stands from the player or a checkpoint and publishes the
 * result in a value shared by the component's class. Table rows fix at compile time whether a
 * class measures once or every frame, and whether the measurement itself raises the stored record
 * or leaves that to an action. Labels read the shared value of their source class each frame, so
 * they need no link to the measuring object.
 */
#include "scoring/distances.hpp"

#include <cmath>

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/score_counts.hpp"

namespace sg {

// Scales in double, so the step to centimetres adds no float error: 12.346 becomes 1234.6, then
// 1235, then 12.35.
float round_to_centimetres(float metres) {
  // nearbyint rounds an exact half to the even integer under the default rounding mode.
  return static_cast<float>(std::nearbyint(static_cast<double>(metres) * 100) / 100);
}

template <ClassName N>
[[gnu::used]] void Measure<N>::describe(ClassBuilder<Measure>& c) {
  if constexpr (R.record_at == RecordAt::sDistance) c.action("sDistance", &Measure::sDistance);
}

template <ClassName N>
[[gnu::used]] float& Measure<N>::distance() const {
  return game().template shared<MeasuredDistance<N>>().distance;
}

template <ClassName N>
[[gnu::used]] void Measure<N>::on_first_frame() {
  if constexpr (R.resets) distance() = 0;
  if constexpr (!R.from_checkpoint) {
    playerr = Handle<SceneObject>(game().find(kPlayerObjectName));
    if (!playerr) warn_once("playerr", "no object is named \"playerr\": no distance is measured");
  }
  // Must stay after the lookup above, because measure() returns early while playerr is empty.
  if constexpr (!R.every_frame) measure();
}

template <ClassName N>
[[gnu::used]] void Measure<N>::measure() {
  const SceneObject* from = R.from_checkpoint ? checkpoint.get() : playerr.get();
  if (!from) {
    if constexpr (R.from_checkpoint)
      warn_once("checkpoint", "`checkpoint` is not set: no distance is measured");
    return;
  }
  const float d = (from->transform().position() - transform().position()).length();
  // The rounded value is what gets stored, so the label and the record below both work from it.
  distance() = R.rounds ? round_to_centimetres(d) : d;
  if constexpr (R.shows) {
    if (Label* l = distancetext.get()) {
      l->text.assign("D");
      append_fixed(l->text, distance(), 1);
      l->text.append("  .m");
    }
  }
  if constexpr (R.record_at != RecordAt::sDistance) sDistance();
}

template <ClassName N>
[[gnu::used]] void Measure<N>::sDistance() {
  // measure_rows_valid guarantees exactly one of the two keys, so the else branch can dereference
  // float_record unchecked.
  if constexpr (R.int_record.has_value())
    write_record(game().store(), *R.int_record, distance());
  else
    write_record(game().store(), *R.float_record, distance());
}

SG_FAMILY(Measure, kMeasures);

template <ClassName N>
[[gnu::used]] void DistanceLabel<N>::on_first_frame() {
  if constexpr (R.resets_source) game().template shared<MeasuredDistance<ClassName(R.source)>>().distance = 0;
  game().template shared<ShownDistance<N>>().Dscore = 0;
}

template <ClassName N>
[[gnu::used]] void DistanceLabel<N>::on_frame() {
  float& shown = game().template shared<ShownDistance<N>>().Dscore;
  shown = game().template shared<MeasuredDistance<ClassName(R.source)>>().distance;
  if (Label* l = distancetext.get())
    write_label(l, "m : ", truncate_to_int(shown));
  else
    warn_once("distancetext", "`distancetext` is not set: the distance is not shown");
}

SG_FAMILY(DistanceLabel, kDistanceLabels);

}  // namespace sg
