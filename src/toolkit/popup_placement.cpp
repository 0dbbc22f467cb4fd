/*
 * Places a pop-up once by adding its offset, and a random shift where the row scatters, to its
 * local position, after first booking its destruction where the row destroys.
 */
#include "toolkit/popup_placement.hpp"

#include <cmath>
#include <string>

#include "platform/runtime/game.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void PopupPlacement<N>::on_first_frame() {
  if constexpr (R.destroys) {
    if (std::isfinite(DestroyTime)) {
      game().destroy(object(), std::max(DestroyTime, 0.0f));
    } else {
      warn_once("DestroyTime",
                "DestroyTime is " + std::to_string(DestroyTime) + "; it goes at the end of the frame");
      game().destroy(object());
    }
  }
  Vec3 p = transform().local_position() + Offset;
  if constexpr (R.scatters) {
    Random& r = game().random();
    // The default {0.5, 0, 0} shifts x by up to 0.5 either way and leaves y and z alone.
    Vec3 k = RandomizeIntensity;
    p += Vec3{r.range(-k.x, k.x), r.range(-k.y, k.y), r.range(-k.z, k.z)};
  }
  transform().set_local_position(p);
}

SG_FAMILY(PopupPlacement, kPopupPlacements);

}  // namespace sg
