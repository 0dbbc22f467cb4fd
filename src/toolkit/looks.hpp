// How a scene looks: a colour that fades or pulses on a mesh, a full-screen fade-in, a full-screen
// picture, and a light switched by a flag.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Moves the colour of its own renderer's material (its own copy) from `startColor` to `endColor`
/// in game time: e × `speed` of the way after e seconds, or with `repeatable` sin(e) × `speed` (a
/// pulse every 2π s; `speed` scales the swing, and the negative half of each period holds
/// `startColor`).
class ColorLerper : public Component {
 public:
  SG_FIELDS_BEGIN(ColorLerper);
  SG_FIELD(float, speed) = 1;
  SG_FIELD(Color, startColor) = Color::white();
  SG_FIELD(Color, endColor) = Color::white();
  SG_FIELD(bool, repeatable) = false;
  SG_STATE(double, startTime) = 0;  ///< game time of its first frame, seconds
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();
};

/// A full-screen fade: `fadeTexture` drawn over everything (GUI depth -10), tinted from
/// `startColor` to `endColor` over `duration` seconds of game time, advanced in physics steps. The
/// object destroys itself `duration` + 1 s after its first frame.
class FadeInScript : public Component {
 public:
  SG_FIELDS_BEGIN(FadeInScript);
  SG_FIELD(TextureRef, fadeTexture);
  SG_FIELD(Color, startColor) = Color::black();
  SG_FIELD(Color, endColor) = Color::clear();
  SG_FIELD(float, duration) = 3;  ///< seconds
  SG_STATE(double, t) = 0;        ///< game time the fade started
  SG_STATE(Color, currentColor);
  SG_FIELDS_END();
  void on_first_frame();
  void on_physics_step();
  void on_gui();
};

/// Draws `textureToShow` over the whole screen in every GUI pass from its first frame on.
class ShowTexture : public Component {
 public:
  SG_FIELDS_BEGIN(ShowTexture);
  SG_FIELD(bool, show) = false;
  SG_FIELD(TextureRef, textureToShow);
  SG_FIELDS_END();
  void on_first_frame() { show = true; }
  void on_gui();
};

/// Keeps `LightSource` active while `ToggleLight` is set and inactive while it is not, from its
/// first frame on.
class LightToggle : public Component {
 public:
  SG_FIELDS_BEGIN(LightToggle);
  SG_FIELD(bool, ToggleLight) = false;
  SG_FIELD(Handle<SceneObject>, LightSource);
  SG_FIELDS_END();
  void on_first_frame() { on_frame(); }
  void on_frame();
};

}  // namespace sg
