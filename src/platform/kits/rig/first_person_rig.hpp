// The first-person rig: the player's body (turned about the world up axis) carrying the view
// camera (tilted up and down) and a gun-view camera that draws the held gun. Pointer drags turn the
// view, scaled by two look-sensitivity multipliers that the held gun may overwrite every frame; a
// view kick lifts the view for a moment. The rig reports how much the view turned this frame and
// which way it moves, so the gun can sway with it.
//
// The look is measured in screen pixels: unzoomed, a drag of one pixel turns the view so the world
// under the finger moves one pixel (the view camera's field of view at the rig's first frame spread
// over the screen's height), times `LookScale` and the player's look sensitivity (`LookSettings`).
// Zoomed, the held gun's multipliers narrow the turn with the field of view, so the world keeps
// about one pixel per pixel at every zoom step.
#pragma once

#include "platform/base/handle.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// The tag of the player's object (the one that carries the rig).
inline constexpr char kPlayerTag[] = "Player";

class FirstPersonRig : public Component {
 public:
  // Configured fields.
  SG_FIELDS_BEGIN(FirstPersonRig);
  SG_FIELD(Handle<Camera>, ViewCamera);  ///< tilted by the vertical look; its object is a child of the rig
  SG_FIELD(Handle<Camera>, GunCamera);   ///< draws the gun; hiding the gun disables it
  SG_FIELD(float, LookScale) = 1;        ///< screen pixels the world moves per pixel of drag, unzoomed
  SG_FIELD(float, PitchLimit) = 80;      ///< furthest the view tilts up or down, degrees
  SG_FIELD(float, KickRecovery) = 8;     ///< how fast a view kick settles, 1/s
  SG_FIELD(float, MoveSpeed) = 0;        ///< walking speed, units/s (0: the player stands)
  SG_FIELD(float, SensitivityX) = 1;     ///< horizontal look-sensitivity multiplier
  SG_FIELD(float, SensitivityY) = 1;     ///< vertical look-sensitivity multiplier
  SG_FIELD(bool, TouchLook) = true;      ///< drags turn the view (off: another aimer turns it)

 private:
  SG_STATE(float, pitch_) = 0;      ///< degrees, up positive
  SG_STATE(float, yaw_) = 0;        ///< degrees
  SG_STATE(float, kick_) = 0;       ///< extra upward look, degrees; settles back to 0
  SG_STATE(bool, looking_) = true;  ///< TouchLook as of the last frame
  SG_STATE(Vec2, turned_);          ///< this frame's turn: pitch in x, yaw in y, degrees
  SG_STATE(Vec3, moving_);          ///< this frame's movement direction in the rig's own frame
  SG_STATE(Quat, view_rest_);       ///< the view camera's local rotation at the start, kept under the look
  SG_STATE(float, rest_fov_) = 60;  ///< the view camera's field of view at the start, degrees
  SG_FIELDS_END();

 public:
  // Set by the held gun every frame.
  void on_first_frame();
  void on_frame();

  /// Shows or hides the held gun by enabling or disabling the gun-view camera.
  void show_gun(bool show);
  bool gun_shown() const;
  /// Sets the extra upward look angle (degrees); it settles back to 0 over time.
  void set_view_kick(float degrees) { kick_ = degrees; }
  float view_kick() const { return kick_; }
  /// How much the view turned this frame: pitch in x, yaw in y, degrees.
  Vec2 view_rotation_change() const { return turned_; }
  /// Where the rig moves this frame, in its own frame (x sideways, z forward), -1..1 per axis.
  Vec3 movement_direction() const { return moving_; }
  /// The current look angles (pitch in x, yaw in y), degrees.
  Vec2 look_angles() const { return {pitch_, yaw_}; }
  /// Turns the view by a drag of `pixels` (screen pixels, y up), scaled by the multipliers.
  void look(Vec2 pixels);
  /// Degrees a pixel of drag turns the view before the multipliers: one screen pixel of the unzoomed
  /// view, times `LookScale` and the player's sensitivity.
  float degrees_per_pixel();

 private:
  void apply_pose();
  /// Takes yaw and pitch from the pose another aimer left the rig in.
  void take_pose();
};

/// The store keys of the player's look settings.
inline constexpr char kLookSensitivityKey[] = "LookSensitivity";
inline constexpr char kLookInvertKey[] = "LookInvert";
/// The range of the look sensitivity: a quarter to four times the world following the finger.
inline constexpr float kMinLookSensitivity = 0.25f, kMaxLookSensitivity = 4.0f;
/// The sensitivity a new player has: the world follows the finger.
inline constexpr float kDefaultLookSensitivity = 1;

/// The player's look settings (`look_settings_of`): the sensitivity multiplies every rig's look, and
/// invert makes dragging up look down. Read from the store on first use, written at once when they
/// change; a stored value out of range (or not a number) reads as the nearest sound one.
class LookSettings {
 public:
  explicit LookSettings(Game& game);
  float sensitivity() const { return sensitivity_; }
  void set_sensitivity(float s);
  bool inverted() const { return inverted_; }
  void set_inverted(bool on);

 private:
  Game& game_;
  float sensitivity_ = kDefaultLookSensitivity;
  bool inverted_ = false;
};

/// The game's look settings, read from the store on first use.
LookSettings& look_settings_of(Game& game);

}  // namespace sg
