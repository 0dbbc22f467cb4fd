// The player's side of aiming: which aimer turns the view (touch look, a gyroscope attitude mapper
// or a rate integrator) and the settings screen where the player picks it, calibrates the
// gyroscope and sets the zoom-scaled look and the dead zone (kept in the store, aim_settings.hpp).
#pragma once

#include <string>

#include "aiming/aim_settings.hpp"
#include "platform/base/handle.hpp"
#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Puts the chosen aimer on its object (the rig's): touch look through `Rig`, or a gyroscope aimer
/// of the class it names, added to the object, with the rig's touch look off. The player's stored
/// choice wins over the scene's `Mode`. Switched off (as an action camera does with the aimer it is
/// given), it switches its aimer off, and back on with it.
class AimerChoice : public Component {
 public:
  SG_FIELDS_BEGIN(AimerChoice);
  SG_FIELD(Handle<FirstPersonRig>, Rig);            ///< the touch look
  SG_FIELD(int, Mode) = 0;                          ///< the scene's choice: 0 touch, 1 attitude, 2 rate
  SG_FIELD(std::string, AttitudeAimer) = "Gyro_8";  ///< class of the attitude mapper
  SG_FIELD(std::string, RateAimer) = "Gyr_Aim";     ///< class of the rate integrator
  SG_FIELD(std::string, NextKey) = "V";             ///< steps to the next aimer ("" for none)
  SG_STATE(int, current) = -1;                      ///< the aimer in use (AimMode), -1 before the first frame
  SG_STATE(std::string, aimerClass);                ///< the gyroscope aimer's class, "" for touch look
  SG_FIELDS_END();

  static void describe(ClassBuilder<AimerChoice>& c);
  void on_first_frame();
  void on_frame();
  void on_enabled();
  void on_disabled();

  /// Chooses the aimer (0 touch look, 1 attitude mapper, 2 rate integrator) and stores the choice.
  void SetMode(int mode);
  /// The next aimer in that order.
  void NextMode() { SetMode((current + 1) % 3); }
  /// The gyroscope aimer in use, or null under touch look.
  Component* aimer() const { return aimer_.get(); }

 private:
  AimMode scene_mode() const;
  void apply(AimMode m);
  Handle<Component> aimer_;
  AimSettings* settings_ = nullptr;
  int asked_ = -1;  // the mode last asked for (current differs when its aimer could not be made)
};

/// The aiming settings screen, drawn in the GUI pass while open: calibrate, the aimer, the
/// zoom-scaled look and the dead zone. `ToggleKey` (or the action `Toggle`) opens and closes it;
/// `Calibrate` is also an action, for a pause screen's button.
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

/// Dead-zone step of the settings screen, rad/s.
inline constexpr float kDeadZoneStep = 0.01f;

}  // namespace sg
