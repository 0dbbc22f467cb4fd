// What the toolkit's small components do, for whoever listens (the headless report, tests).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/listeners.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

/// One list for every toolkit component: who acted and what it did, in words ("activated 'Sign'").
struct ToolkitEvents {
  Listeners<const Component&, std::string_view> acted;
};

/// Tells the toolkit's listeners that `c` did `what` (nothing is built when none listens).
template <class What>
void tell_toolkit(const Component& c, What&& what) {
  if (auto& ev = c.game().shared<ToolkitEvents>().acted) ev(c, std::string(what()));
}

}  // namespace sg
