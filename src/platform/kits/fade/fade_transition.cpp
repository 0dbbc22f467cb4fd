#include "platform/kits/fade/fade_transition.hpp"

#include <algorithm>

#include "platform/presentation/assets.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

void FadeTransition::describe(ClassBuilder<FadeTransition>& c) {
  c.scene_action("FadeTo", &FadeTransition::fade_action);
}

bool FadeTransition::FadeTo(std::string_view scene) {
  if (fading()) {
    game().log().log("FadeTransition: already fading to \"" + target + "\"; \"" + std::string(scene) +
                     "\" ignored");
    return false;
  }
  const Manifest& m = game().manifest();
  if (scene.empty() || (!m.scenes.empty() && m.index_of(scene) < 0)) {
    game().log().log("FadeTransition: scene \"" + std::string(scene) + "\" is not in the build list");
    return false;
  }
  target = std::string(scene);
  alpha = 0;
  loadRequested = false;
  return true;
}

void FadeTransition::on_frame() {
  if (!fading()) return;
  if (loadRequested) {
    // The scene changed at the end of the frame of the request; a fader that outlived it (kept
    // across loads) clears for the new scene.
    target.clear();
    alpha = 0;
    loadRequested = false;
    return;
  }
  const float dt = game().time().delta_time;
  alpha = duration > 0 ? std::min(1.0f, alpha + dt / duration) : 1.0f;
  if (alpha < 1) return;
  if (game().load_scene(target)) {
    loadRequested = true;
  } else {
    // A scene that fails to read leaves the game where it was (the loader logged why): clear again.
    target.clear();
    alpha = 0;
  }
}

void FadeTransition::on_gui() {
  if (alpha <= 0) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  const Color old_color = gui.color;
  const int old_depth = gui.depth;
  gui.color = Color{0, 0, 0, alpha};
  gui.depth = kDepth;
  gui.draw_texture(Rect{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)},
                   assets_of(game()).texture("builtin:white").get());
  gui.color = old_color;
  gui.depth = old_depth;
}

SG_COMPONENT(FadeTransition);

}  // namespace sg
