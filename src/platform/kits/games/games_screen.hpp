// The achievement and leaderboard screens of the local games-services backend, drawn by the game
// over everything else in the GUI pass: titles, descriptions, progress or steps and unlock dates,
// or each board's entries with their dates. Escape (the phone's back key, taken from the frame by
// the service before the components see it, so the menu's back key does not also quit) or the
// close button shuts them. The overlay's object is kept across scene loads.
#pragma once

#include <cstdint>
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

 private:
  /// The rows, built again only when the service's lists or the open screen changed since the last
  /// frame (the screen is drawn every frame it is open).
  const std::vector<std::string>& shown_rows();
  std::vector<std::string> rows_;
  uint64_t rows_revision_ = 0;
  std::string rows_screen_;
  bool rows_built_ = false;
};

}  // namespace sg
