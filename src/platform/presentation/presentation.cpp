/*
 * Calls each model's accessor once and drops the result; because an accessor creates its model
 * only when it is absent, repeating the call adds nothing.
 */
#include "platform/presentation/presentation.hpp"

#include "platform/presentation/animation.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/pointer.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"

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
