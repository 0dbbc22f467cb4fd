// The gyroscope's rate integrators: every frame they turn their object about its own axes by the
// phone's rotation rate times a gain and a power of the frame time. The view follows the phone's
// movements but keeps no absolute reference. Two families, each one implementation over a table of
// rows (just above its template): gains times a power of the frame time, and whole-number rate
// offsets.
//
// `gyr1_` splits its turn: the yaw goes to a parent it makes, the pitch to its own object.
//
// A reading that is not finite or faster than any phone turns (`kMaxGyroRate`) turns nothing and
// logs one line naming the object; a turn that would leave a non-finite rotation is not applied.
#pragma once

#include <string_view>

#include "aiming/aim_settings.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

/// Fastest rotation rate taken as a real reading, radians per second (phones report up to ~35).
inline constexpr float kMaxGyroRate = 100;

/// What tells the rate integrators apart: one row per class. Each frame they turn by
/// (-gain_x r.x dt^n, -gain_y r.y dt^n, 0), r the rate and n the row's power of the frame time.
struct RateAimerRow {
  const char* name;
  bool raw_rate;           ///< reads the raw rate (drift included); else the bias-corrected one
  float gain_x, gain_y;    ///< the gains of the first turn
  bool second_turn;        ///< then a second turn with the two gains swapped
  int dt_power;            ///< n: 0 (no frame-time scaling), 1 or 2
  float fine_gain;         ///< gain while TouchInput's pointer button 1 is held; 0 = none
  const char* gain_field;  ///< the configured field (default 70) that holds the gain; "" = the row's
  bool clear_roll;         ///< after turning, local rotation = Euler(pitch, yaw, 0)
  bool on_enable;          ///< switches the gyroscope on each time it is enabled; else on the first frame
  bool physics_dt3;        ///< also every physics step: (-r.x h^3, -r.y h^3, 0), roll cleared
  bool physics_only;       ///< turns every physics step (dt = the step) instead of every frame, and
                           ///< once by (-r.x, -r.y, 0) each time it is enabled
  bool parent_yaw;         ///< on the first frame makes a root "CamParent" its parent; the yaw turn
                           ///< goes to that parent, the pitch turn to the object
  const char* feel;        ///< what it feels like, in the player's words (the aiming settings)
};

// clang-format off
inline constexpr RateAimerRow kRateAimers[] = {
  {.name = "Gyro_",      .raw_rate = false, .gain_x = 1,   .gain_y = 1,   .second_turn = false, .dt_power = 0, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = true,  .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Wild"},
  {.name = "Gyro_6",     .raw_rate = false, .gain_x = 1,   .gain_y = 1,   .second_turn = false, .dt_power = 0, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Wild, steady start"},
  {.name = "Gyro_1",     .raw_rate = false, .gain_x = 13,  .gain_y = 13,  .second_turn = false, .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Gentle"},
  {.name = "Gyro_2",     .raw_rate = false, .gain_x = 15,  .gain_y = 15,  .second_turn = false, .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Gentle, a touch quicker"},
  {.name = "Gyro_R",     .raw_rate = false, .gain_x = 1,   .gain_y = 1,   .second_turn = false, .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Very slow"},
  {.name = "Gyr_E2",     .raw_rate = false, .gain_x = 10,  .gain_y = 10,  .second_turn = false, .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = true,  .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Calm"},
  {.name = "Gyr_E3",     .raw_rate = false, .gain_x = 11,  .gain_y = 1,   .second_turn = true,  .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = true,  .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Calm, crossed"},
  {.name = "Gyr_E4",     .raw_rate = false, .gain_x = 13,  .gain_y = 1,   .second_turn = true,  .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = true,  .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Gentle, crossed"},
  {.name = "Gyr_Aim",    .raw_rate = false, .gain_x = 60,  .gain_y = 60,  .second_turn = false, .dt_power = 1, .fine_gain = 13,  .gain_field = "",                  .clear_roll = false, .on_enable = true,  .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Quick, fine aim on hold"},
  {.name = "Gyr_Enib",   .raw_rate = false, .gain_x = 10,  .gain_y = 10,  .second_turn = false, .dt_power = 1, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = true,  .physics_dt3 = false, .physics_only = true,  .parent_yaw = false, .feel = "Calm, even pace"},
  {.name = "GyroAim",    .raw_rate = true,  .gain_x = 1,   .gain_y = 1,   .second_turn = false, .dt_power = 2, .fine_gain = 300, .gain_field = "gSpeed",            .clear_roll = true,  .on_enable = false, .physics_dt3 = true,  .physics_only = false, .parent_yaw = false, .feel = "Feather, fine aim on hold"},
  {.name = "GyroScope_", .raw_rate = true,  .gain_x = 1,   .gain_y = 1,   .second_turn = false, .dt_power = 2, .fine_gain = 0,   .gain_field = "gyrorotationSpeed", .clear_roll = true,  .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Feather"},
  {.name = "G_Scope",    .raw_rate = true,  .gain_x = 100, .gain_y = 100, .second_turn = false, .dt_power = 2, .fine_gain = 0,   .gain_field = "",                  .clear_roll = true,  .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Light"},
  {.name = "gyr1_",      .raw_rate = false, .gain_x = 1,   .gain_y = 1,   .second_turn = false, .dt_power = 0, .fine_gain = 0,   .gain_field = "",                  .clear_roll = false, .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = true,  .feel = "Wild, level horizon"},
  {.name = "G_Scope2",   .raw_rate = false, .gain_x = 500, .gain_y = 500, .second_turn = false, .dt_power = 2, .fine_gain = 0,   .gain_field = "",                  .clear_roll = true,  .on_enable = false, .physics_dt3 = false, .physics_only = false, .parent_yaw = false, .feel = "Light and quick"},
};
// clang-format on

template <ClassName N>
class RateAimer : public Component {
  static constexpr const RateAimerRow& R = row_named(kRateAimers, N.view());

 public:
  SG_FIELDS_BEGIN(RateAimer);
  SG_FIELD_IF(R.gain_field == std::string_view("gSpeed"), float, gSpeed) = 70;
  SG_FIELD_IF(R.gain_field == std::string_view("gyrorotationSpeed"), float, gyrorotationSpeed) = 70;
  SG_STATE_IF(R.parent_yaw, Handle<SceneObject>, camParent);  ///< made on the first frame

 private:
  SG_STATE(Quat, rest_);  // the local rotation before the first turn: straight ahead for a calibration
  SG_STATE(bool, has_rest_) = false;
  SG_FIELDS_END();

 public:
  void on_first_frame() requires(!R.on_enable) {
    switch_on();
    if constexpr (R.parent_yaw) make_cam_parent();
  }
  void on_enabled() requires(R.on_enable) {
    switch_on();
    if constexpr (R.physics_only) step(1, 0, 1, 1, false);
  }
  void on_frame() requires(!R.physics_only) {
    float gx = R.gain_x, gy = R.gain_y;
    if constexpr (kVariableGain) gx = gy = gain();
    step(game().time().delta_time, R.dt_power, gx, gy, R.clear_roll);
  }
  void on_physics_step() requires(R.physics_dt3 || R.physics_only) {
    if constexpr (R.physics_only)
      step(game().time().physics_step, R.dt_power, R.gain_x, R.gain_y, R.clear_roll);
    else
      step(game().time().physics_step, 3, 1, 1, true);
  }

 private:
  /// Rows whose gain is a configured field or changes with fine aiming use one gain on both axes.
  static constexpr bool kVariableGain = std::string_view(R.gain_field) != "" || R.fine_gain > 0;
  void switch_on();
  void make_cam_parent();
  /// The gain of both axes of a row with a variable gain, this frame.
  float gain() const;
  /// Turns by (-gx r.x dt^power, -gy r.y dt^power, 0) (and the row's second turn), times the
  /// share of the turn the player's settings let through; first serves a calibration request.
  void step(float dt, int power, float gx, float gy, bool clear_roll);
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

/// What tells the offset integrators apart: one row per class. They turn by whole-number offsets
/// of the rate taken at start minus the current rate, without frame-time scaling.
/// The sensor's update interval the offset integrators set as they take their offsets, seconds.
inline constexpr float kOffsetUpdateInterval = 0.01f;

struct OffsetAimerRow {
  const char* name;
  bool on_enable;    ///< takes the offsets (and sets the update interval) each time it is enabled;
                     ///< else on its first frame only
  bool add_rz;       ///< the roll turn is iz + r.z; else iz
  const char* feel;  ///< what it feels like, in the player's words (the aiming settings)
};

// clang-format off
inline constexpr OffsetAimerRow kOffsetAimers[] = {
  {.name = "Gyro_7",        .on_enable = true,  .add_rz = false, .feel = "Drifting, re-zeroes on resume"},
  {.name = "GyroControl_4", .on_enable = false, .add_rz = false, .feel = "Drifting"},
  {.name = "GyroControl_3", .on_enable = false, .add_rz = true,  .feel = "Drifting, with roll"},
};
// clang-format on

/// Turns by (ix - r.x, iy - r.y, iz [+ r.z]) degrees every frame, the offsets truncated at start.
template <ClassName N>
class OffsetAimer : public Component {
  static constexpr const OffsetAimerRow& R = row_named(kOffsetAimers, N.view());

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
  AimAssist assist_;
};

}  // namespace sg
