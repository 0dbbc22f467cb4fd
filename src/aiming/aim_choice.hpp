// The player's side of aiming: which aimer turns the view (touch look, a gyroscope attitude mapper
// or a rate integrator, each picked from the scene's list by what it feels like) and the settings
// screen where the player picks it, calibrates the gyroscope and turns on the help: the look that
// slows with the zoom and the filter of small shakes (kept in the store, aim_settings.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "aiming/aim_settings.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/registry.hpp"
#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What a gyroscope aimer class feels like, in the player's words (its family's `feel` column); ""
/// for a class that is no aimer.
std::string_view aimer_feel(std::string_view cls);

/// Puts the chosen aimer on its object (the rig's): touch look through `Rig`, or a gyroscope aimer
/// of a class from its lists, added to the object, with the rig's touch look off. The player's
/// stored choices (the method, and the class within each list) win over the scene's `Mode` and the
/// lists' first entries. Switched off (as an action camera does with the aimer it is given), it
/// switches its aimer off, and back on with it. An aimer that made parents above the object (the
/// mappers' containers) leaves with them: the object goes back under its own parent, keeping its pose.
class AimerChoice : public Component {
 public:
  SG_FIELDS_BEGIN(AimerChoice);
  SG_FIELD(Handle<FirstPersonRig>, Rig);  ///< the touch look
  SG_FIELD(int, Mode) = 0;                ///< the scene's choice: 0 touch, 1 attitude, 2 rate
  SG_FIELD(std::vector<ComponentClassName>,
           AttitudeAimers) = {{"Gyro_8"}};  ///< the attitude mappers to pick from
  SG_FIELD(std::vector<ComponentClassName>,
           RateAimers) = {{"Gyr_Aim"}};  ///< the rate integrators to pick from
  SG_FIELD(std::string, NextKey) = "V";  ///< steps to the next aimer ("" for none)
  SG_STATE(int, current) = -1;           ///< the aimer in use (AimMode), -1 before the first frame
  SG_STATE(std::string, aimerClass);     ///< the gyroscope aimer's class, "" for touch look
  SG_STATE(float, modeShownFor) = 0;     ///< real seconds the changed aiming mode stays on screen
  SG_FIELDS_END();

  static void describe(ClassBuilder<AimerChoice>& c);
  void on_first_frame();
  void on_frame();
  /// Says the aiming mode on screen for a while after it changed ("Aiming: touch look").
  void on_gui();
  void on_enabled();
  void on_disabled();

  /// Chooses the aimer (0 touch look, 1 attitude mapper, 2 rate integrator) and stores the choice.
  void SetMode(int mode);
  /// The next aimer in that order.
  void NextMode() { SetMode((current + 1) % 3); }
  /// Picks the next class of the current method's list (nothing under touch look).
  void NextFeel();
  /// The class the current method would put on (its list's chosen entry), "" under touch look.
  std::string_view chosen_class(AimMode m) const;
  /// The gyroscope aimer in use, or null under touch look.
  Component* aimer() const { return aimer_.get(); }

 private:
  AimMode scene_mode() const;
  void apply(AimMode m);
  void remove_aimer();
  const std::vector<ComponentClassName>& list(AimMode m) const {
    return m == AimMode::Attitude ? AttitudeAimers : RateAimers;
  }
  Handle<Component> aimer_;
  Handle<SceneObject> home_parent_;  // the object's parent before the aimer came
  AimSettings* settings_ = nullptr;
  int asked_ = -1;  // the mode last asked for (current differs when its aimer could not be made)
};

/// The aiming settings screen, drawn in the GUI pass while open: calibrate, the aimer and its feel,
/// the look that slows with the zoom and the filter of small shakes (both off until turned on). `ToggleKey`
/// (or the action `Toggle`) opens and closes it; `Calibrate` is also an action, for a pause screen's button.
class AimSettingsPanel : public Component {
 public:
  SG_FIELDS_BEGIN(AimSettingsPanel);
  SG_FIELD(Handle<AimerChoice>, Choice);  ///< the aimer the screen switches (none: the setting only)
  SG_FIELD(std::string, ToggleKey) = "Tab";
  SG_FIELD(bool, Open) = false;
  SG_FIELDS_END();

  static void describe(ClassBuilder<AimSettingsPanel>& c);
  void on_frame();
  void on_gui();

  void Toggle() { Open = !Open; }
  void Calibrate();
};

/// How long a changed aiming mode stays on screen, real seconds.
inline constexpr float kModeShownSeconds = 2;

/// Look-sensitivity step of the settings screen's slider under the arrow keys.
inline constexpr float kLookSensitivityStep = 0.05f;

}  // namespace sg
