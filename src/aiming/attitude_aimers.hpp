// The gyroscope's attitude mappers: the object's rotation is set from the phone's absolute attitude
// through fixed correction rotations, so the view points where the phone points.
//
// The plain mappers (`RotateWithGyro`, `gyrosyke`, `GyroControl_1`, `Vr_Off`) are one family over
// rows of correction rotations; `Gyro_8` and `Main_Script` another, which calibrates at start.
//
// An attitude that is not finite or not of unit length (within a tenth) is no reading: it moves
// nothing, a calibration waits for the first sound one, and one line naming the object is logged.
#pragma once

#include <cstdint>

#include "aiming/aim_settings.hpp"
#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/routine.hpp"

namespace sg {

/// Whether `q` is a usable attitude (finite, of unit length within a tenth).
bool sound_attitude(Quat q);

/// What tells the start-calibrated mappers apart (the two classes behave alike).
struct CalibratedAttitudeRow {
  float ease = 8;  ///< nlerp factor per second of frame time toward the mapped attitude
};

/// Calibrates one frame after creation, then eases the world rotation every frame toward
/// inverse(`Rotation_Origin`) × attitude × Euler(180, 180, 0): level and forward at calibration.
template <const CalibratedAttitudeRow& R>
class CalibratedAttitude : public Component {
 public:
  SG_FIELDS_BEGIN(CalibratedAttitude);
  SG_STATE(Quat, Rotation_Origin);  ///< attitude × Euler(0, 0, 180) at calibration
  SG_FIELDS_END();
  void on_created();

 private:
  Routine aim();
  bool told_ = false;
  AimAssist assist_;
};

inline constexpr CalibratedAttitudeRow Gyro_8_row{};
inline constexpr CalibratedAttitudeRow Main_Script_row{};
using Gyro_8 = CalibratedAttitude<Gyro_8_row>;
using Main_Script = CalibratedAttitude<Main_Script_row>;

/// The parents a plain mapper puts above its object before it maps.
enum class MapperParents : uint8_t {
  None,
  CamParents,  ///< when created: "camParent" above the object, "camGrandParent" above that
  Container,   ///< on the first frame: a root object "Camera Container" becomes the object's parent
};

/// What tells the plain attitude mappers apart. Every frame they set the local rotation to
/// `before` × attitude × `after` (the attitude's x and y negated where `mirror_xy`).
struct AttitudeMapRow {
  Quat before = Quat::identity();
  bool mirror_xy = false;
  Quat after = Quat::identity();
  MapperParents parents = MapperParents::None;
  bool needs_gyroscope = false;  ///< on a device without one it never moves its object
  bool no_gyro_line = false;     ///< and writes "NO GYRO" to the debug log when it finds out
  bool touch_drag = false;       ///< a one-finger drag adds yaw on top; idle in virtual-reality mode
};

/// Maps the phone's attitude through the row's correction rotations, without calibration.
template <const AttitudeMapRow& R>
class AttitudeMap : public Component {
  static constexpr bool kParents = R.parents == MapperParents::CamParents;
  static constexpr bool kContainer = R.parents == MapperParents::Container;

 public:
  SG_FIELDS_BEGIN(AttitudeMap);
  SG_STATE_IF(kParents, bool, gyroBool) = false;  ///< the device has a gyroscope
  SG_STATE_IF(kParents, Quat, quatMult);          ///< right factor of the mapping
  SG_STATE_IF(kParents, Quat, quatMap);           ///< the last attitude mapped
  SG_STATE_IF(kParents, Handle<SceneObject>, camGrandparent);
  SG_STATE_IF(kContainer, bool, gyroEnabled) = false;
  SG_STATE_IF(kContainer, Handle<SceneObject>, cameraContainer);
  SG_STATE_IF(kContainer, Quat, rot);                    ///< right factor of the mapping
  SG_STATE_IF(R.touch_drag, float, dragYawDegrees) = 0;  ///< accumulated drag, degrees

 private:
  SG_STATE(Quat, rest_);  // the local rotation the scene gave: straight ahead for a calibration
  SG_STATE(bool, has_rest_) = false;
  SG_FIELDS_END();

 public:
  void on_created() requires(R.parents == MapperParents::CamParents);
  void on_first_frame();
  void on_frame();

 private:
  bool told_ = false;
  AimAssist assist_;
};

/// Degrees of yaw per pixel of a one-finger drag (`Vr_Off`).
inline constexpr float DRAG_RATE = 0.2f;
/// Euler(90, 0, 0) and Euler(0, 0, 180), exactly.
inline constexpr Quat kQuarterTurnX{0.70710678f, 0, 0, 0.70710678f};
inline constexpr Quat kHalfTurnZ{0, 0, 1, 0};

inline constexpr AttitudeMapRow RotateWithGyro_row{.before = kQuarterTurnX, .mirror_xy = true};
inline constexpr AttitudeMapRow gyrosyke_row{
    .parents = MapperParents::CamParents, .needs_gyroscope = true, .no_gyro_line = true};
inline constexpr AttitudeMapRow GyroControl_1_row{.parents = MapperParents::Container,
                                                  .needs_gyroscope = true};
inline constexpr AttitudeMapRow Vr_Off_row{.before = kQuarterTurnX, .after = kHalfTurnZ, .touch_drag = true};
using RotateWithGyro = AttitudeMap<RotateWithGyro_row>;
using gyrosyke = AttitudeMap<gyrosyke_row>;
using GyroControl_1 = AttitudeMap<GyroControl_1_row>;
using Vr_Off = AttitudeMap<Vr_Off_row>;

/// Maps the attitude to a world rotation and removes a calibrated yaw: `CalibrateYAngle` (or its
/// "Calibrate" button in the GUI pass) makes the current heading straight ahead.
class TurretRotation : public Component {
 public:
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
  bool told_ = false;
  AimAssist assist_;
};

}  // namespace sg
