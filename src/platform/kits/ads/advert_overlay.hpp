// What the local advert player draws, in front of everything in the GUI pass: the banner strip at
// the bottom of a screen that shows one, and a playing video's full-screen panel, which says it is
// the game's stand-in for an advert, counts down its seconds and offers Skip once skipping is
// allowed. Its object is kept across scene loads.
#pragma once

#include "platform/runtime/component.hpp"

namespace sg {

class AdsService;
class LocalAdvertPlayer;

class AdvertOverlay : public Component {
 public:
  AdsService* service = nullptr;        ///< both outlive every object of the game
  LocalAdvertPlayer* player = nullptr;  ///< null once the player is gone

  void on_gui();
};

}  // namespace sg
