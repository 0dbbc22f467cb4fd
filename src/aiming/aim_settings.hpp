// What the player sets about aiming, and the help every gyroscope aimer takes from it:
//
// - zoom-scaled look: a degree of phone tilt moves the crosshair the same share of the screen at
//   every zoom step (the turn is scaled by tan(fov / 2) / tan(widest fov / 2) of the aimer's camera);
// - the re-centre clutch: while the on-screen "hold" control or the clutch key is held, the phone
//   moves without turning the view (the attitude mappers keep an offset, so the view goes on from
//   where it stayed);
// - calibration on request (a settings screen or a control): each aimer takes the phone's pose at
//   its next sound reading as straight ahead (`Gyro_8` and `Main_Script` retake `Rotation_Origin`,
//   `TurretRotation` its yaw, the plain mappers an offset to the scene's pose; the rate integrators
//   go back to their first pose, the offset integrators retake their offsets);
// - a dead zone for the rate integrators: a rotation rate slower than it (as a vector) is no turn.
//
// Zoom scaling and the dead zone are help the player turns on; by default both are off, and with
// them off, no clutch and no request, the aimers do exactly what their rows say at every zoom step.
//
// The settings live in the persistent store under keys of their own (`kAimKeys`), read on first use
// and written at once when they change; a stored value out of range reads as the nearest sound one
// (an unknown mode as the scene's choice).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/base/math.hpp"
#include "platform/kits/rig/first_person_rig.hpp"

namespace sg {

class Camera;
class Component;
class Game;

/// Which aimer turns the range's view (`AimerChoice`).
enum class AimMode : int32_t { Touch = 0, Attitude = 1, Rate = 2 };

/// The aiming settings' store keys, beside the saved state's (same rules). The two look keys are the
/// rig kit's (`LookSettings` reads and writes them); they are listed here with the others.
inline constexpr std::array<SavedKey, 7> kAimKeys{{
    detail::int_row("AimZoomScaled", 0),         // 1: the look follows the scope's zoom; 0: it does not
    detail::float_row("AimDeadZone", 0.0f),      // rad/s: slower rates turn no rate integrator
    detail::int_row("AimMode", -1),              // the player's aimer (AimMode); -1: the scene's choice
    detail::string_row("AimAttitudeClass", ""),  // the player's attitude mapper; "": the scene's first
    detail::string_row("AimRateClass", ""),      // the player's rate integrator; "": the scene's first
    detail::float_row(kLookSensitivityKey, kDefaultLookSensitivity),  // drag look multiplier, 0.25..4
    detail::int_row(kLookInvertKey, 0),                               // 1: dragging up looks down
}};

/// The dead zone the settings screen's "ignore small shakes" switches on, rad/s (a steady hand
/// turns at about 0.1, a phone lying still drifts by less than this).
inline constexpr float kSteadyDeadZone = 0.02f;

/// Largest dead zone taken, rad/s (a steady hand turns at about 0.1).
inline constexpr float kMaxDeadZone = 0.5f;
/// The key that holds the clutch on the desktop.
inline constexpr std::string_view kClutchKey = "LeftShift";
/// The on-screen control that holds the clutch.
inline constexpr std::string_view kClutchControl = "hold";

/// The game's aiming settings (`aim_settings_of`).
class AimSettings {
 public:
  explicit AimSettings(Game& game);

  bool zoom_scaled() const { return zoom_scaled_; }
  void set_zoom_scaled(bool on);
  /// rad/s; a value that is not a number is refused, others are clamped to [0, kMaxDeadZone].
  float dead_zone() const { return dead_zone_; }
  void set_dead_zone(float rad_per_s);
  /// The player's aimer, or `scene_default` while the player has chosen none.
  AimMode mode(AimMode scene_default) const;
  void set_mode(AimMode m);
  /// The player's gyroscope aimer class for `m` (attitude or rate), "" while none is chosen.
  const std::string& aimer_class(AimMode m) const;
  void set_aimer_class(AimMode m, std::string_view cls);

  /// Asks every aimer to take the phone's current pose as straight ahead.
  void request_calibration() { ++calibrations_; }
  /// Requests so far (aimers compare it with the count they have served).
  uint32_t calibrations() const { return calibrations_; }
  /// Whether the clutch is held in this frame.
  bool clutch();

 private:
  Game& game_;
  bool zoom_scaled_;
  float dead_zone_;
  int32_t mode_;
  std::string attitude_class_, rate_class_;
  uint32_t calibrations_ = 0;
  uint64_t clutch_frame_ = ~uint64_t{0};
  bool clutch_ = false;
};

/// The game's aiming settings, read from the store on first use.
AimSettings& aim_settings_of(Game& game);

/// What one aimer keeps to follow the settings. Its calls cost a few compares in a frame without
/// zoom changes, clutch or calibration.
class AimAssist {
 public:
  /// Ties the assist to its aimer (call on the aimer's first frame): requests made before it are not its own.
  void attach(Component& aimer);
  /// Share of this frame's phone turn that reaches the view: 0 while the clutch is held, else the
  /// zoom factor (1 unzoomed, without a camera or with zoom scaling off).
  float share(Component& aimer);
  /// Whether a calibration was asked that this aimer has not served yet; `served` marks it done.
  bool calibration_due(Component& aimer);
  void served(Component& aimer);
  /// Zero below the dead zone, else the rate as it is.
  Vec3 dead_zoned(Component& aimer, Vec3 rate);

  /// For attitude mappers: the rotation to apply for this frame's mapped one, `mapped`. The view
  /// follows the change of the mapping since the last frame scaled by `share` (under the clutch it
  /// keeps its pose); with a share of 1 throughout it is exactly `mapped`, after any calibration.
  Quat follow(Quat mapped, float share);
  /// Makes `mapped` read as `rest` from now on (the offset follow() applies).
  void recentre(Quat mapped, Quat rest);
  /// Forgets the offset and the last mapping (an aimer's own calibration replaces it).
  void reset() { offset_ = Quat::identity(), has_last_ = false; }

 private:
  AimSettings& settings(Component& aimer);
  AimSettings* settings_ = nullptr;
  Handle<Camera> camera_;
  bool looked_for_camera_ = false;
  float widest_fov_ = 0, last_fov_ = -1, zoom_share_ = 1;
  uint32_t served_ = 0;
  Quat offset_ = Quat::identity(), last_ = Quat::identity();
  bool has_last_ = false;
};

}  // namespace sg
