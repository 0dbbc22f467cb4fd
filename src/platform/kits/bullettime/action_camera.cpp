#include "platform/kits/bullettime/action_camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/kits/bullettime/action_preset.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/physics/physics.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// The live action cameras of a game, in the order they became live. It hears the frame's input
/// before any component does, so a skip takes the press before the fire control can see it.
struct ActionCameras : System {
  std::vector<ActionCamera*> live;
  Game* game = nullptr;  // set once the list is heard

  void input_received() override {
    bool claimed = false;
    // By index: a skip gives the view back, which may switch cameras on and off.
    for (size_t i = live.size(); i-- > 0;)
      if (i < live.size() && live[i]->skip_wanted()) {
        live[i]->Skip();
        claimed = true;
      }
    if (claimed) touch_input_of(*game).claim_press();
  }
};
/// Part of the way to its target the time scale moves each frame.
constexpr float kTimeEasing = 0.5f;
/// Part of the way to its target the field of view moves each physics step, times the time scale.
constexpr float kFovEasing = 0.5f;
/// Closer than this to its target the time scale takes the target exactly (the halving never ends).
constexpr float kTimeSnap = 1e-4f;
/// How far in front of a wall the camera stops, units.
constexpr float kWallStandOff = 0.3f;
}  // namespace

ActionCamera* action_camera_of(Game& game) {
  auto& live = game.shared<ActionCameras>().live;
  return live.empty() ? nullptr : live.back();
}

Camera* ActionCamera::view() const { return camera_.get(); }

void ActionCamera::describe(ClassBuilder<ActionCamera>& c) {
  c.action("Skip", &ActionCamera::Skip)
      .action("EndAction", &ActionCamera::EndAction)
      .action("SetShowActions", &ActionCamera::SetShowActions);
}

void ActionCamera::on_created() {
  baseStep = game().time().physics_step;
  camera_ = Handle<Camera>(get<Camera>());
  listener_ = Handle<AudioListener>(get<AudioListener>());
  if (!camera_)
    game().log().log("ActionCamera on '" + object().path() +
                     "': no Camera on its object; actions do not take the view");
  startFov = fovTarget = camera_ ? camera_->field_of_view : 60;
  goalPosition = transform().position();
  distanceMultiplier = startDistanceMultiplier;
}

void ActionCamera::on_enabled() {
  auto& cams = game().shared<ActionCameras>();
  if (!cams.game) {
    cams.game = &game();
    game().add_system(&cams);
  }
  cams.live.push_back(this);
  tell_view();
}

void ActionCamera::on_disabled() {
  std::erase(game().shared<ActionCameras>().live, this);
  if (tookOver) give_back();
  // Gone with a window open (a scene change, say), it would leave time slowed for good.
  if (slowOpen || !sharesTime) {
    slowOpen = false;
    timeScaleTarget = 1;
    set_time_scale(1);
  }
}

void ActionCamera::on_first_frame() {
  // Until an action takes the view, the camera and its listener are off.
  if (!tookOver) {
    if (Camera* c = camera_.get()) c->set_enabled(false);
    if (AudioListener* l = listener_.get()) l->set_enabled(false);
  }
  const std::string where = "ActionCamera on '" + object().path() + "': ";
  if (presets.empty()) game().log().log(where + "the preset list (presets) is empty; shots are not staged");
  for (size_t i = 0; i < presets.size(); ++i)
    if (!presets[i])
      game().log().log(where + "presets item " + std::to_string(i) +
                       " is no ActionPreset; it is never picked");
  if (fixedPreset >= static_cast<int>(presets.size()))
    game().log().log(where + "fixedPreset " + std::to_string(fixedPreset) + " is outside the preset list (" +
                     std::to_string(presets.size()) + " presets); presets are picked at random");
  if (gyroControl.object && !gyroControl)
    game().log().log(where + "gyroControl refers to an object without components; nothing is switched off");
}

ActionPreset* ActionCamera::PickPreset() {
  if (!showActions || !active_and_enabled()) return nullptr;
  std::vector<ActionPreset*> usable;
  for (auto& p : presets)
    if (ActionPreset* a = p.get()) usable.push_back(a);
  if (fixedPreset >= 0 && fixedPreset < static_cast<int>(presets.size()))
    return presets[static_cast<size_t>(fixedPreset)].get();
  if (usable.empty()) return nullptr;
  return usable[static_cast<size_t>(game().random().range(0, static_cast<int>(usable.size())))];
}

void ActionCamera::LookAlongShot(Vec3 from, Vec3 dir) {
  if (!(dir.sqr_length() > 0) || !std::isfinite(dir.x + dir.y + dir.z)) return;
  lookAtPoint = from + dir * followDistance;
  transform().set_forward(dir);
}

// ----- Operations

void ActionCamera::StartAction(float d) {
  inAction = true;
  actionStart = game().time().real_time;
  actionDuration = d;
  take_over();
  if (auto& hook = game().shared<BulletTimeEvents>().action) hook("start");
}

void ActionCamera::EndAction() {
  follow = inAction = detected = hitTarget = false;
  lookAtObject = followObject = lookAtRoot = Handle<SceneObject>();
  distanceMultiplier = 1;
  cameraOffset = {};
  fovTarget = startFov;
  if (tookOver) {
    give_back();
    if (auto& hook = game().shared<BulletTimeEvents>().action) hook("end");
  }
}

void ActionCamera::SlowMotionNow(float s, float d) {
  set_time_scale(s);
  SlowMotion(s, d);
}

void ActionCamera::SlowMotion(float s, float d) {
  timeScaleTarget = s;
  slowOpen = true;
  slowStart = game().time().real_time;
  slowDuration = d;
}

void ActionCamera::PlaceCamera(Vec3 p, bool blend) {
  goalPosition = p;
  followHeld = false;  // following takes its direction from the new place
  if (!blend) transform().set_position(p);
}

void ActionCamera::PlaceCameraBehindPoint(Vec3 p, bool blend) {
  PlaceCamera(p + (cameraOffset - transform().forward()) * (followDistance * distanceMultiplier), blend);
}

void ActionCamera::Skip() {
  bool had = inAction || tookOver || slowOpen;
  slowOpen = false;
  timeScaleTarget = 1;
  set_time_scale(1);
  EndAction();
  if (had)
    if (auto& hook = game().shared<BulletTimeEvents>().action) hook("skip");
}

// ----- Taking the view and giving it back

void ActionCamera::take_over() {
  if (!tookOver) {
    tookOver = true;
    tell_view();
    remembered_.clear();
    for (Camera* c : game().find_all_components<Camera>())
      if (c != camera_.get()) remembered_.push_back({Handle<Component>(c), c->enabled()});
    for (AudioListener* l : game().find_all_components<AudioListener>())
      if (l != listener_.get()) remembered_.push_back({Handle<Component>(l), l->enabled()});
    if (Component* g = gyroControl.get()) remembered_.push_back({Handle<Component>(g), g->enabled()});
  }
  for (auto& r : remembered_)
    if (Component* c = r.c.get()) c->set_enabled(false);
  if (Camera* c = camera_.get()) c->set_enabled(true);
  if (AudioListener* l = listener_.get()) l->set_enabled(true);
}

void ActionCamera::give_back() {
  tookOver = false;
  tell_view();
  if (Camera* c = camera_.get()) c->set_enabled(false);
  if (AudioListener* l = listener_.get()) l->set_enabled(false);
  for (auto& r : remembered_)
    if (Component* c = r.c.get()) c->set_enabled(r.enabled);
  remembered_.clear();
}

void ActionCamera::tell_view() {
  const auto& live = game().shared<ActionCameras>().live;
  const bool has = tookOver && std::find(live.begin(), live.end(), this) != live.end();
  if (has == view_told_) return;
  view_told_ = has;
  TouchInput& touch = touch_input_of(game());
  if (has)
    touch.view_taken(this);
  else
    touch.view_handed_back(this);
}

void ActionCamera::set_time_scale(float s) {
  Time& t = game().time();
  if (t.time_scale == s) return;
  // The physics steps keep their number per real second, so flight stays smooth in slow motion. The
  // game time physics has still to catch up on was gathered at the old scale: it shrinks or grows
  // with the new one, or a sudden slow-down would spend the rest of the frame at full speed in many
  // small steps (a bullet would reach, in that frame, the target whose detection slowed time).
  if (t.time_scale > 0)
    t.physics_time = t.time - (t.time - t.physics_time) * (std::max(s, 0.0f) / t.time_scale);
  t.time_scale = s;
  t.physics_step = baseStep * std::max(s, 0.0f);
  if (auto& hook = game().shared<BulletTimeEvents>().time_scale) hook(s);
}

bool ActionCamera::skip_wanted() const {
  if (!tapSkips || !tookOver) return false;
  const Input& in = game().input();
  if (in.pointer_button_down(0) || in.key_down("Space")) return true;
  for (const Touch& t : in.touches())
    if (t.began) return true;  // a tap between two frames skips too
  return false;
}

// ----- Every frame: time and the action's end

void ActionCamera::on_frame() {
  const double now = game().time().real_time;
  if (slowOpen || !sharesTime) {
    float s = game().time().time_scale;
    float next = s + kTimeEasing * (timeScaleTarget - s);
    if (std::fabs(timeScaleTarget - next) < kTimeSnap) next = timeScaleTarget;
    set_time_scale(next);
  }
  if (slowOpen && now >= slowStart + slowDuration) {
    slowOpen = false;
    timeScaleTarget = 1;
    // Sharing time, the camera leaves the scale alone from now on: it hands normal time back first.
    if (sharesTime) set_time_scale(1);
  }
  if (inAction && now >= actionStart + actionDuration) EndAction();
}

// ----- Every physics step: the view

Vec3 ActionCamera::clear_of_walls(Vec3 from, Vec3 to) const {
  Vec3 d = to - from;
  float len = d.length();
  if (len <= 1e-4f || collisionMask.empty()) return to;
  auto hit = physics_of(game()).raycast(from, d, len, collisionMask.bits);
  if (!hit) return to;
  return hit->point - d * (std::min(kWallStandOff, hit->distance) / len);
}

void ActionCamera::on_physics_step() {
  Transform& me = transform();
  Vec3 pos = me.position();
  Vec3 next = pos + (goalPosition - pos) * std::clamp(damping, 0.0f, 1.0f);
  if (wallCollision && tookOver) next = clear_of_walls(lookAtPoint, next);
  if (next != pos) me.set_position(next);
  if (Camera* c = camera_.get())
    c->field_of_view +=
        (fovTarget - c->field_of_view) * std::min(1.0f, kFovEasing * game().time().time_scale);
  if ((lookAtPoint - me.position()).sqr_length() > 1e-8f) me.look_at(lookAtPoint);
  if (SceneObject* o = lookAtObject.get()) lookAtPoint = o->transform().position();
  if (follow) {
    // The place kept is fixed relative to the look-at point: the direction is the camera's forward
    // as following begins (or the camera is placed anew), not one that turns with every step the
    // offset moves the camera (which would walk it on by the offset each step, round the point).
    if (!followHeld) followDirection = me.forward(), followHeld = true;
    goalPosition = lookAtPoint - followDirection * (followDistance * distanceMultiplier) + cameraOffset;
  } else {
    followHeld = false;
  }
}

SG_COMPONENT(ActionCamera);

}  // namespace sg
