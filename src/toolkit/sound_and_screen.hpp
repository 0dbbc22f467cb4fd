// The sound switch with its stored setting, the frame rate and the screen resolution.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class Image;
class SpriteRenderer;

/// The sound on/off switch: shows `VolumeOn` or `VolumeOff` and keeps the choice under "volume"
/// (50 on, 0 off; any other stored value reads as off). A tap or a click on it flips it: its own 2D
/// collider must be the topmost at the point (an object without one: its own UI image must be the
/// topmost element there). The picture is its own sprite renderer's, or else its own UI image's.
/// The game's loudness follows the switch (`PlayerSettings`).
class VolumeControl : public Component {
 public:
  SG_FIELDS_BEGIN(VolumeControl);
  SG_FIELD(SpriteRef, VolumeOn);
  SG_FIELD(SpriteRef, VolumeOff);
  SG_FIELD(Handle<SpriteRenderer>, spriteRenderer);  ///< its own object's, taken on the first frame
  SG_FIELDS_END();

  void on_first_frame();
  void on_frame();
  /// Shows and stores the switch (`IsOn`: sound on).
  void SetVolume(bool IsOn);
  /// Whether the switch was tapped or clicked in this frame.
  bool isTouched();

 private:
  bool hit_at(Vec2 screen_point);
};

/// Turns vertical sync off and asks for `target` frames per second when created, and again in any
/// frame in which the screen's target differs. The player's own cap, once chosen, is kept instead.
class SetTargetFrameRate : public Component {
 public:
  SG_FIELDS_BEGIN(SetTargetFrameRate);
  SG_FIELD(int, target) = 30;  ///< frames per second
  SG_FIELDS_END();
  void on_created();
  void on_frame();

 private:
  int wanted();
};

/// On its first frame sets the screen to 640 x 480, full screen; the player's own resolution, once
/// chosen, in a window instead.
class resulation : public Component {
 public:
  void on_first_frame();
};

}  // namespace sg
