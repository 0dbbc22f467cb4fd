// The achievement and leaderboard screens of the local games-services backend, drawn by the game
// over everything else in the GUI pass; Escape (the phone's back key, taken by the service before
// the components see it) or the close button shuts them.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/component.hpp"

namespace sg {

class GamesServices;

class GamesScreen : public Component {
 public:
  GamesServices* services = nullptr;  ///< the service that opened it (it outlives every object)

  void on_gui();
  /// The rows the open screen shows, top to bottom (tests and the headless report read them).
  std::vector<std::string> rows() const;
};

}  // namespace sg
