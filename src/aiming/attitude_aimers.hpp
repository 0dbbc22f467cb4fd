// The gyroscope's attitude mappers: the object's rotation is set from the phone's absolute attitude
// through fixed correction rotations, so the view points where the phone points.
//
// The plain mappers (`RotateWithGyro`, `gyrosyke`, `GyroControl_1`, `Vr_Off`) are one family over a
// table of correction rotations and the parents they make; `Gyro_8` and `Main_Script` another, which
// calibrates at start.
//
// An attitude that is not finite or not of unit length (within a tenth) is no reading: it moves
// nothing, a calibration waits for the first sound one, and one line naming the object is logged.
#pragma once

#include <cstdint>

#include "aiming/aim_settings.hpp"
#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

/// Whether `q` is a usable attitude (finite, of unit length within a tenth).
bool sound_attitude(Quat q);

/// What tells the start-calibrated mappers apart: one row per class (the two behave alike).
struct CalibratedAttitudeRow {
  const char* name;
  float ease;        ///< nlerp factor per second of frame time toward the mapped attitude
  const char* feel;  ///< what it feels like, in the player's words (the aiming settings)
};

// clang-format off
inline constexpr CalibratedAttitudeRow kCalibratedAttitudes[] = {
  {.name = "Gyro_8",      .ease = 8, .feel = "Smooth, levels at start"},
  {.name = "Main_Script", .ease = 8, .feel = "Soft glide, levels at start"},
};
// clang-format on

/// Calibrates one frame after creation, then eases the world rotation every frame toward
/// inverse(`Rotation_Origin`) × attitude × Euler(180, 180, 0): level and forward at calibration.
template <ClassName N>
class CalibratedAttitude : public Component {
  static constexpr const CalibratedAttitudeRow& R = row_named(kCalibratedAttitudes, N.view());

 public:
  SG_FIELDS_BEGIN(CalibratedAttitude);
  SG_STATE(Quat, Rotation_Origin);  ///< attitude × Euler(0, 0, 180) at calibration
  SG_FIELDS_END();
  void on_created();

 private:
  Routine aim();
  AimAssist assist_;
};

/// Degrees of yaw per pixel of a one-finger drag (`Vr_Off`).
inline constexpr float DRAG_RATE = 0.2f;
/// Euler(90, 0, 0) and Euler(0, 0, 180), exactly.
inline constexpr Quat kQuarterTurnX{0.70710678f, 0, 0, 0.70710678f};
inline constexpr Quat kHalfTurnZ{0, 0, 1, 0};
inline constexpr Quat kNoTurn = Quat::identity();

/// Which state fields a plain mapper shows: each class kept the names of its own.
enum class MapperState : uint8_t {
  None,
  CamParents,  ///< gyroBool, quatMult (the right factor), quatMap (the last attitude), camGrandparent
  Container,   ///< gyroEnabled, cameraContainer, rot (the right factor)
};

/// What tells the plain attitude mappers apart: one row per class. Every frame they set the local
/// rotation to `before` × attitude × `after`. Setting up (when created, or on the first frame) they
/// make the row's parents above the object, at its position, outer first; then, when a gyroscope is
/// there or the row needs none, turn the parent right above the object and switch the sensor on.
struct AttitudeMapRow {
  const char* name;
  Quat before;               ///< left correction
  bool mirror_xy;            ///< the attitude's x and y are negated before the mapping
  Quat after;                ///< right correction
  bool touch_drag;           ///< a one-finger drag adds yaw on top; idle in virtual-reality mode
  bool when_created;         ///< sets up when created; else on its first frame
  const char* outer_parent;  ///< the name of a parent it makes; "" = none
  const char* inner_parent;  ///< a second one, between the first and the object; "" = none
  bool root_parent;          ///< the outer parent is a root; else it takes the object's place
  Vec3 parent_turn;          ///< Euler angles of the parent right above the object
  bool needs_gyroscope;      ///< on a device without one it never moves its object
  bool no_gyro_line;         ///< and writes "NO GYRO" to the debug log when it finds out
  bool keep_awake;           ///< keeps the screen on once it maps
  MapperState state;
  const char* feel;  ///< what it feels like, in the player's words (the aiming settings)
};

// clang-format off
inline constexpr AttitudeMapRow kAttitudeMaps[] = {
  {.name = "RotateWithGyro", .before = kQuarterTurnX, .mirror_xy = true,  .after = kNoTurn,    .touch_drag = false, .when_created = false, .outer_parent = "",                 .inner_parent = "",          .root_parent = false, .parent_turn = {},           .needs_gyroscope = false, .no_gyro_line = false, .keep_awake = false, .state = MapperState::None,      .feel = "Direct"},
  {.name = "gyrosyke",       .before = kNoTurn,       .mirror_xy = false, .after = kHalfTurnZ, .touch_drag = false, .when_created = true,  .outer_parent = "camGrandParent",   .inner_parent = "camParent", .root_parent = false, .parent_turn = {90, 0, 0},  .needs_gyroscope = true,  .no_gyro_line = true,  .keep_awake = true,  .state = MapperState::CamParents, .feel = "Direct, screen kept awake"},
  {.name = "GyroControl_1",  .before = kNoTurn,       .mirror_xy = false, .after = kHalfTurnZ, .touch_drag = false, .when_created = false, .outer_parent = "Camera Container", .inner_parent = "",          .root_parent = true,  .parent_turn = {90, 90, 0}, .needs_gyroscope = true,  .no_gyro_line = false, .keep_awake = false, .state = MapperState::Container,  .feel = "Direct, upright hold"},
  {.name = "Vr_Off",         .before = kQuarterTurnX, .mirror_xy = false, .after = kHalfTurnZ, .touch_drag = true,  .when_created = false, .outer_parent = "",                 .inner_parent = "",          .root_parent = false, .parent_turn = {},           .needs_gyroscope = false, .no_gyro_line = false, .keep_awake = false, .state = MapperState::None,      .feel = "Direct, a finger turns too"},
};
// clang-format on

/// Maps the phone's attitude through the row's correction rotations, without calibration.
template <ClassName N>
class AttitudeMap : public Component {
  static constexpr const AttitudeMapRow& R = row_named(kAttitudeMaps, N.view());
  static constexpr bool kCamParents = R.state == MapperState::CamParents;
  static constexpr bool kContainer = R.state == MapperState::Container;
  static_assert(!R.needs_gyroscope || R.state != MapperState::None,
                "a row that needs a gyroscope shows "
                "whether it found one");

 public:
  SG_FIELDS_BEGIN(AttitudeMap);
  SG_STATE_IF(kCamParents, bool, gyroBool) = false;  ///< the device has a gyroscope
  SG_STATE_IF(kCamParents, Quat, quatMult);          ///< right factor of the mapping
  SG_STATE_IF(kCamParents, Quat, quatMap);           ///< the last attitude mapped
  SG_STATE_IF(kCamParents, Handle<SceneObject>, camGrandparent);
  SG_STATE_IF(kContainer, bool, gyroEnabled) = false;
  SG_STATE_IF(kContainer, Handle<SceneObject>, cameraContainer);
  SG_STATE_IF(kContainer, Quat, rot);                    ///< right factor of the mapping
  SG_STATE_IF(R.touch_drag, float, dragYawDegrees) = 0;  ///< accumulated drag, degrees

 private:
  SG_STATE(Quat, rest_);  // the local rotation the scene gave: straight ahead for a calibration
  SG_STATE(bool, has_rest_) = false;
  SG_FIELDS_END();

 public:
  void on_created() requires(R.when_created) { set_up(); }
  void on_first_frame() requires(!R.when_created) { set_up(); }
  void on_frame();

 private:
  void set_up();
  /// Makes the row's parents and puts the object under them; the innermost one, or null.
  Transform* make_parents();
  // The state a row of each kind shows under its own names.
  bool& found_gyroscope() { return kCamParents ? gyroBool : gyroEnabled; }
  Quat& right_factor() { return kCamParents ? quatMult : rot; }
  Handle<SceneObject>& outer_parent() { return kCamParents ? camGrandparent : cameraContainer; }
  AimAssist assist_;
};

/// Maps the attitude to a world rotation and removes a calibrated yaw: `CalibrateYAngle` (or its
/// "Calibrate" button in the GUI pass) makes the current heading straight ahead.
class TurretRotation : public Component {
 public:
  /// What it feels like, in the player's words (the aiming settings).
  static constexpr const char* kFeel = "Turret, tap Calibrate";
  SG_FIELDS_BEGIN(TurretRotation);
  SG_STATE(float, initialYAngle) = 0;      ///< always 0
  SG_STATE(float, appliedGyroYAngle) = 0;  ///< world yaw after the mapping, degrees
  SG_STATE(float, calibrationYAngle) = 0;  ///< yaw removed every frame, degrees
  SG_FIELDS_END();
  static void describe(ClassBuilder<TurretRotation>& c);
  void on_first_frame();
  void on_frame();
  void on_gui();
  /// From now on the current heading is yaw 0.
  void CalibrateYAngle() { calibrationYAngle = appliedGyroYAngle - initialYAngle; }

 private:
  AimAssist assist_;
};

}  // namespace sg
