// The action camera of the bullet-time kit: a second camera that can take over the view to stage a
// shot. Presets (ActionPreset) drive it through the operations below; every frame it eases the global
// time scale and ends actions whose time is up, every physics step it moves, zooms and turns.
//
// The camera's object carries a Camera (and usually an AudioListener); both stay off until an action
// takes the view. A tap, the fire control or Space during an action that took the view skips it,
// and does nothing else: the rifle does not also fire.
//
// Time: every frame the time scale eases halfway to its target, and the physics step is set to its
// starting length times the scale, so steps keep their rate in real time (the game time physics
// still owes is rescaled with it, so a sudden slow-down does not spend the rest of a frame at full
// speed). With `sharesTime` the camera hands normal time back when its slow-motion window closes,
// so the scale never stays low.
//
// The view: starting an action remembers and switches off every other camera and listener and the
// configured `gyroControl`; ending it restores them. While the camera has the view the shot is shown
// clean: what is drawn over the player's own view follows it (the rifle's crosshair, scope and
// ammunition line through `Gun_2::view_is_rifles`; the touch controls through
// `TouchInput::controls_hidden`, which a live camera sets as it takes the view and hands it back).
// The cameras are a system of the game, so they hear the frame's input before any component's
// moment: the skip claims the press (`TouchInput::claim_press`). With `tapSkips` off a press during
// the action does nothing at all.
//
// Bad configuration gets one log line naming the object and the field, and play goes on: an empty
// preset list leaves shots unstaged, a `fixedPreset` outside the list picks at random instead, a
// preset with no action camera in the scene has hooks that do nothing.
#pragma once

#include <vector>

#include "platform/base/listeners.hpp"
#include "platform/kits/bullettime/kind_ref.hpp"
#include "platform/physics/layer_mask.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

class ActionPreset;
class ActionBullet;
class AudioListener;
class Camera;

/// Who wants to hear what the bullet-time kit does (the headless report does): game-wide, empty by default.
struct BulletTimeEvents {
  Listeners<const ActionBullet&, const ActionPreset&> preset_picked;  ///< the bullet, the preset
  /// A preset hook is called: its name ("Shoot", "FirstDetected", "TargetDetected", "TargetHited").
  Listeners<const ActionPreset&, const char*> hook;
  /// The time scale the camera set changed (after the easing of a frame, or at once).
  Listeners<float> time_scale;
  /// A hit reaction was hit (before its own reaction runs).
  Listeners<const Component&> reaction;
  /// An action started ("start") or ended ("end", "skip").
  Listeners<const char*> action;
};

class ActionCamera : public Component {
 public:
  SG_FIELDS_BEGIN(ActionCamera);
  SG_FIELD(std::vector<KindRef<ActionPreset>>, presets);  ///< the presets a bullet may pick
  SG_FIELD(int, fixedPreset) = -1;       ///< index into `presets` every bullet takes; -1 picks at random
  SG_FIELD(float, followDistance) = 15;  ///< units behind the look-at point
  SG_FIELD(float, startDistanceMultiplier) = 1;  ///< the distance multiplier until the first end action
  SG_FIELD(float, damping) = 1;          ///< part of the way to the goal moved each physics step (1: all)
  SG_FIELD(bool, wallCollision) = true;  ///< during actions, keeps the camera in front of walls
  SG_FIELD(LayerMask, collisionMask);    ///< what counts as a wall
  SG_FIELD(KindRef<Component>, gyroControl);  ///< the aiming component switched off during actions
  SG_FIELD(bool, sharesTime) = false;         ///< another system owns the time scale outside slow motion
  SG_FIELD(bool, showActions) = true;         ///< false: no bullet is staged, shots are seen from the rifle
  SG_FIELD(bool, tapSkips) = true;            ///< a tap or the fire control during an action skips it
  // State the presets read and write.
  SG_STATE(Handle<SceneObject>, lookAtObject);  ///< kept looked at; none keeps the last look-at point
  SG_STATE(Handle<SceneObject>, followObject);  ///< a second reference; presets only clear it
  SG_STATE(bool, follow) = false;               ///< goal kept at a fixed place from the look-at point
  SG_STATE(bool, inAction) = false;
  SG_STATE(bool, detected) = false;           ///< a target was detected for the current action
  SG_STATE(bool, hitTarget) = false;          ///< the current action reached its hit
  SG_STATE(Handle<SceneObject>, lookAtRoot);  ///< root object of the detected reaction
  SG_STATE(Vec3, hitPosition);
  SG_STATE(float, fovTarget) = 60;
  SG_STATE(float, startFov) = 60;
  SG_STATE(float, distanceMultiplier) = 1;
  SG_STATE(Vec3, cameraOffset);
  SG_STATE(Vec3, lookAtPoint);
  SG_STATE(Vec3, goalPosition);
  SG_STATE(float, timeScaleTarget) = 1;
  SG_STATE(bool, slowOpen) = false;  ///< a slow-motion window is open
  SG_STATE(double, slowStart) = 0;   ///< real time the window opened, s
  SG_STATE(float, slowDuration) = 0;
  SG_STATE(double, actionStart) = 0;  ///< real time of the last start action, s
  SG_STATE(float, actionDuration) = 0;
  SG_STATE(bool, tookOver) = false;    ///< the camera has the view (others are remembered)
  SG_STATE(float, baseStep) = 0.02f;   ///< physics step length when the camera started, s
  SG_STATE(Vec3, followDirection);     ///< the camera's forward as following began, kept while it lasts
  SG_STATE(bool, followHeld) = false;  ///< followDirection is taken
  SG_FIELDS_END();

  static void describe(ClassBuilder<ActionCamera>& c);
  void on_created();
  void on_enabled();
  void on_disabled();
  void on_first_frame();
  void on_frame();
  void on_physics_step();

  /// The preset for a new bullet: the fixed one, else one at random; null when there is none to use.
  ActionPreset* PickPreset();
  /// A staged shot leaves `from` along `dir` (unit length): the camera looks along it, at a point a
  /// follow distance ahead, so the presets frame the bullet and what lies ahead of it, whatever the
  /// last shot left the camera looking at.
  void LookAlongShot(Vec3 from, Vec3 dir);

  // ----- Operations of the presets
  /// Takes the view for `d` seconds of real time (restarts the time of a running action).
  void StartAction(float d);
  /// Ends the action: clears the state and gives the view back.
  void EndAction();
  /// Sets the time scale to `s` at once and opens a slow-motion window of `d` real seconds.
  void SlowMotionNow(float s, float d);
  /// Opens a slow-motion window of `d` real seconds easing the time scale toward `s`.
  void SlowMotion(float s, float d);
  /// Goal position = `p`; without `blend` the camera jumps there at once.
  void PlaceCamera(Vec3 p, bool blend);
  /// Goal position = `p` + (camera offset - camera forward) x follow distance x distance multiplier.
  void PlaceCameraBehindPoint(Vec3 p, bool blend);
  void SetFovTarget(float f) { fovTarget = f; }
  /// Ends any action and gives normal time back at once (the player's skip).
  void Skip();
  /// The player's setting: 0 turns staging off, anything else on.
  void SetShowActions(int on) { showActions = on != 0; }

  Camera* view() const;
  /// Whether this frame's input skips the running action (a tap, the left button or Space while the
  /// camera has the view and `tapSkips` is on). The skip is taken as the input arrives, before any
  /// component's moments, and the press is claimed (TouchInput): it does not also fire the rifle.
  bool skip_wanted() const;

 private:
  void take_over();
  void give_back();
  /// Tells the touch layer when this camera starts or stops having the view while it is live, so
  /// the on-screen controls are hidden over a staged shot (`TouchInput::controls_hidden`).
  void tell_view();
  void set_time_scale(float s);
  Vec3 clear_of_walls(Vec3 from, Vec3 to) const;

  Handle<Camera> camera_;
  Handle<AudioListener> listener_;
  struct Remembered {
    Handle<Component> c;
    bool enabled;
  };
  std::vector<Remembered> remembered_;
  bool view_told_ = false;  // the touch layer was told this camera has the view
};

/// The scene's action camera, or null (the enabled one that came last).
ActionCamera* action_camera_of(Game& game);

}  // namespace sg
