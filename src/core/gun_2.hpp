// The player's sniper rifle: fires bullet templates from the centre of the view camera, runs the
// chamber / magazine / reserve state machine with its bolt cycle (or semi-automatic fire), zooms the
// view camera through a list of fields of view, eases the model toward its rest pose every physics
// step and draws the crosshair or the scope overlay in the GUI pass.
//
// Configuration is checked where it is met: a value that would overflow or stall the frame is read
// as the nearest sound one and logged once at the first frame (a negative `Spread` or `ClipSize`
// counts as 0, `BulletNum` as at most 1000), and a step paced by a clip the player lacks (or one of
// no length) ends at once instead of waiting for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/handle.hpp"
#include "platform/base/listeners.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/kits/rig/first_person_rig.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// States of `Gun_2::gunState`.
enum GunState : int {
  kGunReady = 0,    ///< may fire; chambers a cartridge when the chamber is empty
  kGunCooling = 1,  ///< after a bolt-action shot, until the cool-down has passed
  kGunBolting = 2,  ///< the bolt cycles a cartridge into the chamber
  kGunReloadAsked = 3,
  kGunReloading = 4,
};

class Gun_2;

/// Who wants to hear what the rifles do (the shot report, the HUD): game-wide, empty by default.
struct RifleEvents {
  Listeners<const Gun_2&> shot;                     ///< a shot is fired (before its bullets leave)
  Listeners<const Gun_2&, int, int> state_changed;  ///< from, to
};

class Gun_2 : public Component {
 public:
  // Configured fields, in declaration order.
  SG_FIELDS_BEGIN(Gun_2);
  SG_FIELD(Handle<SceneObject>, EnibnoAmmo);  ///< shown when a semi-automatic magazine runs dry
  SG_FIELD(bool, Active) = true;
  SG_FIELD(TemplateRef, Bullets);              ///< spawned for every bullet of a shot
  SG_FIELD(Handle<Camera>, NormalCamera);      ///< the view camera (required)
  SG_FIELD(float, FireRate) = 0.2f;            ///< minimum seconds between two shots
  SG_FIELD(std::vector<float>, ZoomFOVLists);  ///< field of view per zoom step, degrees
  SG_FIELD(int, IndexZoom) = 0;
  SG_FIELD(Vec2, Offset);                ///< aim offset, thousandths of the forward vector
  SG_FIELD(float, CooldownTime) = 0.8f;  ///< seconds after a bolt-action shot before the bolt cycles
  SG_FIELD(float, BoltTime) = 0.35f;     ///< normalized "Bolt" time after which the bolt counts as drawn
  SG_FIELD(TextureRef, CrosshairImg);
  SG_FIELD(TextureRef, CrosshairZoom);
  SG_FIELD(bool, HideGunWhileZooming) = true;
  SG_FIELD(AudioClipRef, SoundGunFire);
  SG_FIELD(AudioClipRef, SoundBoltEnd);
  SG_FIELD(AudioClipRef, SoundBoltStart);
  SG_FIELD(AudioClipRef, SoundReloadStart);
  SG_FIELD(AudioClipRef, SoundReloadEnd);
  SG_FIELD(float, MouseSensitive) = 1;  ///< look-sensitivity multiplier when not zoomed
  SG_FIELD(bool, Zooming) = false;
  SG_FIELD(bool, SemiAuto) = false;
  SG_FIELD(bool, InfinityAmmo) = true;  ///< a reload refills without drawing on the reserve
  SG_FIELD(int, BulletNum) = 1;         ///< bullets per shot
  SG_FIELD(int, Spread) = 0;            ///< half-range of the random spread, thousandths
  SG_FIELD(int, Clip) = 30;             ///< cartridges in the magazine (not the chambered one)
  SG_FIELD(int, ClipSize) = 30;
  SG_FIELD(int, AmmoIn) = 1;                   ///< cartridges in the chamber, 0 or 1
  SG_FIELD(int, AmmoPack) = 90;                ///< cartridges in reserve
  SG_FIELD(int, AmmoPackMax) = 90;             ///< reserve capacity (configuration only)
  SG_FIELD(float, MouseSensitiveZoom) = 0.5f;  ///< look-sensitivity multiplier when zoomed
  SG_FIELD(bool, boltout) = false;             ///< the bolt of this cycle has passed BoltTime
  SG_FIELD(double, timefire) = 0;              ///< game time of the last shot, seconds
  SG_FIELD(int, gunState) = kGunReady;
  SG_FIELD(Handle<AudioSource>, audiosource);
  SG_FIELD(float, fovTemp) = 0;        ///< the unzoomed field of view, degrees
  SG_FIELD(double, cooldowntime) = 0;  ///< game time of the last shot, for the cool-down
  SG_FIELD(Quat, rotationTemp);        ///< rest local rotation of the model
  SG_FIELD(Vec3, positionTemp);        ///< rest local position of the model
  SG_FIELD(std::string, IdlePose) = "Idle";
  SG_FIELD(std::string, ShootPose) = "Shoot";
  SG_FIELD(std::string, ReloadPose) = "Reload";
  SG_FIELD(std::string, BoltPose) = "Bolt";
  SG_FIELD(Handle<FirstPersonRig>, FPSmotor);  ///< the rig found on the first frame, if any
  SG_FIELDS_END();

  static void describe(ClassBuilder<Gun_2>& c);
  void on_created();
  void on_first_frame();
  void on_frame();
  void on_physics_step();
  void on_gui();
  /// A clip player beside it with the four clips its pose fields name (`check` reports what lacks).
  void needs(Needs& n) const { n.clips = {IdlePose, ShootPose, ReloadPose, BoltPose}; }

  /// Fires one shot if the rifle is ready.
  void Shoot();
  /// Flips the scope view.
  void Zoom() { Zooming = !Zooming; }
  /// Scope on and the next zoom step; from the last step, scope off at step 0.
  void ZoomToggle();
  /// One zoom step up (`plus` > 0) or down, within the list; the scope view stays as it is.
  void ZoomDelta(int plus);
  /// From the ready state: drops the chambered cartridge and the magazine and reloads.
  void Reload();
  /// Moves the aim offset by `adj` thousandths; refuses (with a log line) what is not finite.
  void OffsetAdjust(Vec2 adj);
  /// Switches the rifle (and its object) on or off; the model rises back into place.
  void SetActive(bool active);
  /// Whether the player sees through the rifle's own camera: not while another (the action camera
  /// staging a shot) has taken the view. What is drawn over the rifle's view follows it.
  bool view_is_rifles() const;

 private:
  ClipPlayer* player() const { return get<ClipPlayer>(); }
  void run_state(ClipPlayer& anim);
  void start_clip(ClipPlayer& anim, const std::string& name);
  void play_sound(const AudioClipRef& clip);
  void kick(float degrees);
  void set_state(int s);
  void lower_model();
  void offset_adjust_text(std::string adj);
  void set_active_flag(int active) { SetActive(active != 0); }
  /// "Gun_2 on 'Path/To/Rifle': ", the start of the rifle's log lines.
  std::string where() const;
};

/// The field of view one frame later: a tenth of the way to `target` (the approach counts frames).
constexpr float ease_fov(float current, float target) { return current + (target - current) / 10.0f; }
/// The look-sensitivity multiplier while zoomed at `fov` degrees.
constexpr float zoomed_sensitivity(float mouse_sensitive, float fov) {
  return mouse_sensitive * 0.16f / 10.0f * fov;
}
/// The rifle's sound pitch under a time scale: slow motion lowers it, down to half.
constexpr float gun_pitch(float time_scale) { return time_scale < 0.5f ? 0.5f : time_scale; }

}  // namespace sg
