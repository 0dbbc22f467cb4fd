// Where short-lived pop-ups stand: on their first frame they rise by `Offset` (and scatter at random
// on each axis by up to `RandomizeIntensity`), and go after `DestroyTime` seconds of game time.
#pragma once

#include "platform/base/math.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// One row per class.
struct PopupRow {
  const char* name;
  bool destroys;  ///< destroys its object `DestroyTime` seconds after its first frame
  bool scatters;  ///< adds a random offset within ±`RandomizeIntensity` on each axis
};

// clang-format off
inline constexpr PopupRow kPopupPlacements[] = {
  {.name = "PopupT_",        .destroys = true,  .scatters = false},
  {.name = "PopupT_Random_", .destroys = true,  .scatters = true},
  {.name = "ofset",          .destroys = false, .scatters = false},
};
// clang-format on

template <ClassName N>
class PopupPlacement : public Component {
  static constexpr const PopupRow& R = row_named(kPopupPlacements, N.view());

 public:
  SG_FIELDS_BEGIN(PopupPlacement);
  SG_FIELD_IF(R.destroys, float, DestroyTime) = 3;  ///< seconds
  SG_FIELD(Vec3, Offset){0, 2, 0};
  SG_FIELD_IF(R.scatters, Vec3, RandomizeIntensity){0.5f, 0, 0};
  SG_FIELDS_END();
  void on_first_frame();
};

}  // namespace sg
