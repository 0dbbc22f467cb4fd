// What happens in the side scenes (waves, hits, score, game over, laps and records), for whoever
// listens (the headless report, tests).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/listeners.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

struct SideSceneEvents {
  /// Who, and what happened in words ("wave 2", "lap 0:42.7, a new record").
  Listeners<const Component&, std::string_view> happened;
};

/// Tells the side scenes' listeners that `what()` happened at `c` (nothing is built when none listens).
template <class What>
void tell_side_scene(const Component& c, What&& what) {
  if (auto& ev = c.game().shared<SideSceneEvents>().happened) ev(c, std::string(what()));
}

}  // namespace sg
