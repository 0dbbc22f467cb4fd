// Who hears bullets hit: game-wide listeners that every kind of bullet calls at each impact (the
// game's own bullets and the bullet-time kit's tracked bullet alike), so a report or a HUD marks hits
// without knowing which kind a rifle fires.
#pragma once

#include "platform/base/listeners.hpp"
#include "platform/physics/queries.hpp"

namespace sg {

/// Empty by default (the headless report and the rifle's HUD add themselves).
struct BulletEvents {
  Listeners<const Component&, const RaycastHit&> hit;  ///< the bullet, where it hit
};

}  // namespace sg
