// The gyroscope's attitude mappers: the object's rotation is set from the phone's absolute attitude
// through fixed correction rotations, so the view points where the phone points.
//
// An attitude that is not finite or not of unit length (within a tenth) is no reading: it moves
// nothing, a calibration waits for the first sound one, and one line naming the object is logged.
#pragma once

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
};

inline constexpr CalibratedAttitudeRow Gyro_8_row{};
inline constexpr CalibratedAttitudeRow Main_Script_row{};
using Gyro_8 = CalibratedAttitude<Gyro_8_row>;
using Main_Script = CalibratedAttitude<Main_Script_row>;

/// Every frame: local rotation = Euler(90, 0, 0) × (-x, -y, z, w) of the attitude.
class RotateWithGyro : public Component {
 public:
  SG_FIELDS_BEGIN(RotateWithGyro);
  SG_FIELDS_END();
  void on_first_frame();
  void on_frame();

 private:
  bool told_ = false;
};

}  // namespace sg
