/*
 * Calls eight subsystem functions in turn on one game, from the screen to pointer events, and uses
 * nothing they return, only their effects.
 */
#include "platform/presentation.hpp"

#include "platform/animation.hpp"
#include "platform/assets.hpp"
#include "platform/audio.hpp"
#include "platform/gui.hpp"
#include "platform/pointer.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

namespace sg {

void install_presentation(Game& game) {
  screen_of(game);
  assets_of(game);
  presentation_of(game);
  animation_of(game);
  audio_of(game);
  ui_of(game);
  gui_of(game);
  pointer_events_of(game);
}

}  // namespace sg
