/*
 * Puts the player's sound, frame rate and resolution settings into effect. The sound switch keeps
 * no on/off state of its own: a flip starts from the stored value, and one method sets both
 * picture and setting. For frame rate and resolution, a value the player chose wins over the
 * component's own; the rate is compared again in each frame, the resolution set once.
 */
#include "toolkit/sound_and_screen.hpp"

#include <string>

#include "core/saved_state.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/player_settings.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {

void VolumeControl::on_first_frame() {
  spriteRenderer = Handle<SpriteRenderer>(get<SpriteRenderer>());
  SetVolume(read_key(game().store(), keys::volume) == 50);
}

void VolumeControl::on_frame() {
  // The new state is the opposite of the stored one, not of the picture: a stored 50 turns the
  // sound off, any other value turns it on.
  if (isTouched()) SetVolume(read_key(game().store(), keys::volume) != 50);
}

void VolumeControl::SetVolume(bool IsOn) {
  const SpriteRef& shown = IsOn ? VolumeOn : VolumeOff;
  if (SpriteRenderer* r = spriteRenderer.get())
    r->sprite = shown;
  else if (Image* i = get<Image>())
    i->sprite = shown;
  else
    warn_once("spriteRenderer", "its object has no SpriteRenderer or Image; the switch is not shown");
  player_settings_of(game()).set_sound_on(IsOn);
  tell_toolkit(*this, [&] { return std::string("sound ") + (IsOn ? "on" : "off"); });
}

bool VolumeControl::hit_at(Vec2 p) {
  // An object with a collider is judged by that alone; its UI image is not tried when the point
  // misses.
  if (Collider2D* own = get<Collider2D>()) return physics2d_of(game()).overlap_point(p) == own;
  UiElement* top = ui_of(game()).hit_test(p);
  return top && &top->object() == &object();
}

bool VolumeControl::isTouched() {
  const Input& in = game().input();
  // A tap the platform also reports as a click flips the switch once: the two tests are one answer.
  bool touched =
      in.touch_count() == 1 && in.touch(0).phase == TouchPhase::Ended && hit_at(in.touch(0).position);
  bool clicked = in.pointer_button_up(0) && hit_at(in.pointer_position());
  return touched || clicked;
}

SG_COMPONENT(VolumeControl);

int SetTargetFrameRate::wanted() {
  // A cap of 0 or less counts as none: with target 30, cap 0 gives 30 and cap 60 gives 60.
  if (int cap = player_settings_of(game()).frame_rate_cap(); cap > 0) return cap;
  if (target > 0) return target;
  warn_once("target",
            "target is " + std::to_string(target) + " frames per second; the platform's own rate is kept");
  return -1;
}

void SetTargetFrameRate::on_created() {
  Screen& s = screen_of(game());
  s.vsync_count = 0;
  s.target_frame_rate = wanted();
}

void SetTargetFrameRate::on_frame() {
  Screen& s = screen_of(game());
  // Compared in each frame so that a cap chosen during play takes effect without the component
  // being created again.
  if (int w = wanted(); s.target_frame_rate != w) s.target_frame_rate = w;
}

SG_COMPONENT(SetTargetFrameRate);

void resulation::on_first_frame() {
  Resolution mine = player_settings_of(game()).resolution();
  Screen& s = screen_of(game());
  if (mine.width > 0)
    s.set_resolution(mine.width, mine.height, false);
  else
    s.set_resolution(kSceneResolution.width, kSceneResolution.height, true);
  tell_toolkit(*this, [&] {
    return "resolution " + std::to_string(s.width) + " x " + std::to_string(s.height) +
           (s.fullscreen ? ", full screen" : "");
  });
}

SG_COMPONENT(resulation);

}  // namespace sg
