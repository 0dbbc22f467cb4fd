#include "platform/kits/ads/advert_overlay.hpp"

#include <cmath>
#include <string>

#include "platform/kits/ads/ads_service.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"

namespace sg {
namespace {

constexpr int kOverlayDepth = -2000;  // in front of the game's GUI and the games screens
constexpr float kBannerWidth = 720;   // pixels of the UI's reference screen
constexpr float kBannerHeight = 60;   // pixels of the UI's reference screen

}  // namespace

SG_COMPONENT(AdvertOverlay);

void AdvertOverlay::on_gui() {
  if (!service) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const Texture* white = assets_of(game()).texture("builtin:white").get();
  const int depth = gui.depth;
  const Color tint = gui.color;
  gui.depth = kOverlayDepth;
  GuiStyle text = gui.skin().label;
  text.alignment = TextAnchor::MiddleCenter;
  if (service->banner_shown() && !(player && player->video_on())) {
    // A strip at the bottom centre, laid out for the UI's reference screen and scaled as the UI is,
    // so the controls in the corners stay free.
    const float k = screen.ui_scale();
    const Rect strip{(w - kBannerWidth * k) / 2, h - kBannerHeight * k, kBannerWidth * k, kBannerHeight * k};
    gui.color = Color{0.95f, 0.8f, 0.25f, 1};
    gui.draw_texture(strip, white);
    gui.color = tint;
    text.font_size = static_cast<int>(24 * k);
    text.text_color = Color{0.1f, 0.1f, 0.1f, 1};
    gui.label(strip, "Banner advert (the game's stand-in)", text);
  }
  if (player && player->video_on()) {
    gui.color = Color{0.05f, 0.06f, 0.09f, 1};
    gui.draw_texture(Rect{0, 0, w, h}, white);
    gui.color = tint;
    text.text_color = Color::white();
    text.font_size = 44;
    const std::string& p = player->placement();
    // Whole texts, not joined: the overlay is drawn every frame of the video.
    gui.label(Rect{0, h * 0.25f, w, 80},
              p == "rewardedVideo" ? "Rewarded video advert (the game's stand-in)"
                                   : "Video advert (the game's stand-in)",
              text);
    text.font_size = 34;
    const int left = static_cast<int>(std::ceil(std::max(player->seconds_left(), 0.0f)));
    gui.label(Rect{0, h * 0.45f, w, 60}, "Ends in " + std::to_string(left) + " s", text);
    bool skip = player->can_skip() && gui.button(Rect{w * 0.5f - 120, h * 0.65f, 240, 70}, "Skip");
    gui.depth = depth;
    if (skip) player->skip();
    return;
  }
  gui.depth = depth;
}

}  // namespace sg
