// The gyroscope's rate integrators: every frame they turn their object about its own axes by the
// phone's rotation rate times a gain and a power of the frame time. The view follows the phone's
// movements but keeps no absolute reference. Two families, each one implementation over a table of
// rows (below the classes): gains times a power of the frame time, and whole-number rate offsets.
//
// `gyr1_` splits its turn: the yaw goes to a parent it makes, the pitch to its own object.
//
// A reading that is not finite or faster than any phone turns (`kMaxGyroRate`) turns nothing and
// logs one line naming the object; a turn that would leave a non-finite rotation is not applied.
#pragma once

#include "aiming/aim_settings.hpp"
#include "platform/base/handle.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Fastest rotation rate taken as a real reading, radians per second (phones report up to ~35).
inline constexpr float kMaxGyroRate = 100;

/// Which rate a row reads.
enum class GyroRate { Unbiased, Raw };
/// Which configured field, if any, holds a row's gain.
enum class GyroGainField { None, gSpeed, gyrorotationSpeed };

/// What tells the rate integrators apart.
struct RateAimerRow {
  GyroRate rate = GyroRate::Unbiased;
  float gain_x = 1, gain_y = 1;  ///< first turn: (-gain_x r.x dt^n, -gain_y r.y dt^n, 0)
  bool second_turn = false;      ///< then a second turn with the two gains swapped
  int dt_power = 1;              ///< n: 0 (no frame-time scaling), 1 or 2
  float fine_gain = 0;           ///< gain while TouchInput's pointer button 1 is held; 0 = none
  GyroGainField gain_field = GyroGainField::None;  ///< the gain is a configured field (default 70)
  bool clear_roll = false;                         ///< after turning, local rotation = Euler(pitch, yaw, 0)
  bool on_enable = false;                          ///< switches the gyroscope on each time it is enabled
  bool physics_dt3 = false;   ///< also every physics step: (-r.x h^3, -r.y h^3, 0), roll cleared
  bool physics_only = false;  ///< turns every physics step (dt = the step) instead of every frame,
                              ///< and once by (-r.x, -r.y, 0) each time it is enabled
  bool parent_yaw = false;    ///< on the first frame makes a root "CamParent" its parent; the yaw
                              ///< turn goes to that parent, the pitch turn to the object
};

template <const RateAimerRow& R>
class RateAimer : public Component {
 public:
  SG_FIELDS_BEGIN(RateAimer);
  SG_FIELD_IF(R.gain_field == GyroGainField::gSpeed, float, gSpeed) = 70;
  SG_FIELD_IF(R.gain_field == GyroGainField::gyrorotationSpeed, float, gyrorotationSpeed) = 70;
  SG_STATE_IF(R.parent_yaw, Handle<SceneObject>, camParent);  ///< made on the first frame

 private:
  SG_STATE(Quat, rest_);  // the local rotation before the first turn: straight ahead for a calibration
  SG_STATE(bool, has_rest_) = false;
  SG_FIELDS_END();

 public:
  void on_first_frame() requires(!R.on_enable);
  void on_enabled() requires(R.on_enable);
  void on_frame() requires(!R.physics_only);
  void on_physics_step() requires(R.physics_dt3 || R.physics_only);

 private:
  /// Rows whose gain is a configured field or changes with fine aiming use one gain on both axes.
  static constexpr bool kVariableGain = R.gain_field != GyroGainField::None || R.fine_gain > 0;
  void switch_on();
  /// The gain of both axes of a row with a variable gain, this frame.
  float gain() const;
  /// Turns by (-gx r.x dt^power, -gy r.y dt^power, 0) (and the row's second turn), times the
  /// share of the turn the player's settings let through; first serves a calibration request.
  void step(float dt, int power, float gx, float gy, bool clear_roll);
  bool told_ = false;  // a bad reading is logged once
  AimAssist assist_;
};

/// Reads the sensor only: switches it on and records the user acceleration on its first frame.
class GyroAccel : public Component {
 public:
  SG_FIELDS_BEGIN(GyroAccel);
  SG_FIELD(float, speed) = 0;
  SG_FIELD(float, tilt) = 0;
  SG_FIELD(Vec3, baseAcceleration);  ///< overwritten on the first frame
  SG_FIELDS_END();
  void on_first_frame();
};

/// What tells the offset integrators apart: they turn by whole-number offsets of the rate taken at
/// start minus the current rate, without frame-time scaling.
struct OffsetAimerRow {
  bool on_enable;  ///< takes the offsets (and sets a 0.01 s update interval) each time it is enabled;
                   ///< else on its first frame only
  bool add_rz;     ///< the roll turn is iz + r.z; else iz
};

/// Turns by (ix - r.x, iy - r.y, iz [+ r.z]) degrees every frame, the offsets truncated at start.
template <const OffsetAimerRow& R>
class OffsetAimer : public Component {
 public:
  SG_FIELDS_BEGIN(OffsetAimer);
  SG_STATE(int, initialOrientationX) = 0;
  SG_STATE(int, initialOrientationY) = 0;
  SG_STATE(int, initialOrientationZ) = 0;

 private:
  SG_STATE(Quat, rest_);  // the local rotation before the first turn: straight ahead for a calibration
  SG_STATE(bool, has_rest_) = false;
  SG_FIELDS_END();

 public:
  void on_first_frame() requires(!R.on_enable) { take_offsets(); }
  void on_enabled() requires(R.on_enable) { take_offsets(); }
  void on_frame();

 private:
  void take_offsets();
  bool told_ = false;
  AimAssist assist_;
};

inline constexpr OffsetAimerRow Gyro_7_row{.on_enable = true, .add_rz = false};
inline constexpr OffsetAimerRow GyroControl_4_row{.on_enable = false, .add_rz = false};
inline constexpr OffsetAimerRow GyroControl_3_row{.on_enable = false, .add_rz = true};
using Gyro_7 = OffsetAimer<Gyro_7_row>;
using GyroControl_4 = OffsetAimer<GyroControl_4_row>;
using GyroControl_3 = OffsetAimer<GyroControl_3_row>;

inline constexpr RateAimerRow Gyro__row{.dt_power = 0, .on_enable = true};
inline constexpr RateAimerRow Gyro_6_row{.dt_power = 0};
inline constexpr RateAimerRow Gyro_1_row{.gain_x = 13, .gain_y = 13};
inline constexpr RateAimerRow Gyro_2_row{.gain_x = 15, .gain_y = 15};
inline constexpr RateAimerRow Gyro_R_row{};
inline constexpr RateAimerRow Gyr_E2_row{.gain_x = 10, .gain_y = 10, .on_enable = true};
inline constexpr RateAimerRow Gyr_E3_row{.gain_x = 11, .second_turn = true, .on_enable = true};
inline constexpr RateAimerRow Gyr_E4_row{.gain_x = 13, .second_turn = true, .on_enable = true};
inline constexpr RateAimerRow Gyr_Aim_row{.gain_x = 60, .gain_y = 60, .fine_gain = 13, .on_enable = true};
inline constexpr RateAimerRow Gyr_Enib_row{
    .gain_x = 10, .gain_y = 10, .on_enable = true, .physics_only = true};
inline constexpr RateAimerRow GyroAim_row{.rate = GyroRate::Raw,
                                          .dt_power = 2,
                                          .fine_gain = 300,
                                          .gain_field = GyroGainField::gSpeed,
                                          .clear_roll = true,
                                          .physics_dt3 = true};
inline constexpr RateAimerRow GyroScope__row{
    .rate = GyroRate::Raw, .dt_power = 2, .gain_field = GyroGainField::gyrorotationSpeed, .clear_roll = true};
inline constexpr RateAimerRow G_Scope_row{
    .rate = GyroRate::Raw, .gain_x = 100, .gain_y = 100, .dt_power = 2, .clear_roll = true};
inline constexpr RateAimerRow gyr1__row{.dt_power = 0, .parent_yaw = true};
inline constexpr RateAimerRow G_Scope2_row{.gain_x = 500, .gain_y = 500, .dt_power = 2, .clear_roll = true};

using Gyro_ = RateAimer<Gyro__row>;
using Gyro_6 = RateAimer<Gyro_6_row>;
using Gyro_1 = RateAimer<Gyro_1_row>;
using Gyro_2 = RateAimer<Gyro_2_row>;
using Gyro_R = RateAimer<Gyro_R_row>;
using Gyr_E2 = RateAimer<Gyr_E2_row>;
using Gyr_E3 = RateAimer<Gyr_E3_row>;
using Gyr_E4 = RateAimer<Gyr_E4_row>;
using Gyr_Aim = RateAimer<Gyr_Aim_row>;
using Gyr_Enib = RateAimer<Gyr_Enib_row>;
using GyroAim = RateAimer<GyroAim_row>;
using GyroScope_ = RateAimer<GyroScope__row>;
using G_Scope = RateAimer<G_Scope_row>;
using G_Scope2 = RateAimer<G_Scope2_row>;
using gyr1_ = RateAimer<gyr1__row>;

}  // namespace sg
