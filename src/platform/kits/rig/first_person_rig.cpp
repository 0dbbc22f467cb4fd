/*
 * Turns pointer drags into yaw on the rig and pitch on its view camera, with a decaying kick on
 * top. Each frame on_frame() settles the kick, then look() scales the drag, limits the pitch and
 * has apply_pose() write both rotations; with TouchLook off only the camera is written.
 * LookSettings supplies sensitivity and inversion to the scaling and keeps them in the store.
 */
#include "platform/kits/rig/first_person_rig.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {

void FirstPersonRig::on_first_frame() {
  // Start from the pose the scene gave: the rig's yaw, the view camera's own tilt kept as its rest.
  yaw_ = transform().euler_angles().y;
  if (Camera* view = ViewCamera.get()) {
    view_rest_ = view->transform().local_rotation();
    const float fov = view->field_of_view;
    // An angle outside this range would break the tangent in degrees_per_pixel(), so the default
    // stays.
    if (std::isfinite(fov) && fov > 0 && fov < 180) rest_fov_ = fov;
  }
}

float FirstPersonRig::degrees_per_pixel() {
  const int h = screen_of(game()).height;
  // With a field of view of 60 and a height of 1000 this is 2 * tan(30°) / 1000, about 0.00115
  // radians or 0.066 degrees.
  const float pixel = 2 * std::tan(rest_fov_ * 0.5f * kDeg2Rad) / static_cast<float>(h > 0 ? h : 1);
  return pixel * kRad2Deg * LookScale * look_settings_of(game()).sensitivity();
}

void FirstPersonRig::show_gun(bool show) {
  if (Camera* gun = GunCamera.get()) gun->set_enabled(show);
}

bool FirstPersonRig::gun_shown() const {
  const Camera* gun = GunCamera.get();
  return gun && gun->enabled();
}

void FirstPersonRig::look(Vec2 pixels) {
  // A zero drag skips the scaling but still reaches apply_pose(), which shows the settling kick.
  const float k = pixels == Vec2{} ? 0.0f : degrees_per_pixel();
  float yaw_turn = pixels.x * k * SensitivityX;
  // Dragging up looks up (down when the player inverts the look); a positive pitch looks down.
  float pitch_turn =
      k == 0 ? 0.0f : -pixels.y * k * SensitivityY * (look_settings_of(game()).inverted() ? -1.0f : 1.0f);
  float pitch = std::clamp(pitch_ + pitch_turn, -PitchLimit, PitchLimit);
  // Counts the pitch really gained: at 75 with a limit of 80, a turn of 10 adds 5. It sums because
  // look() may run several times a frame.
  turned_ += Vec2{pitch - pitch_, yaw_turn};
  pitch_ = pitch;
  yaw_ = std::fmod(yaw_ + yaw_turn, 360.0f);
  apply_pose();
}

void FirstPersonRig::on_frame() {
  float dt = game().time().delta_time;
  turned_ = {};
  // The kick settles back exponentially; it is framerate-independent in game time.
  kick_ *= std::exp(-KickRecovery * dt);
  if (TouchLook) {
    // Touch look has just come back on, so it continues from the other aimer's pose instead of
    // jumping to old angles.
    if (!looking_) take_pose();
    look(touch_input_of(game()).look_drag());
  } else if (Camera* view = ViewCamera.get()) {
    // Another aimer turns the rig; the view keeps only the kick.
    view->transform().set_local_rotation(view_rest_ * Quat::euler(-kick_, 0, 0));
  }
  looking_ = TouchLook;

  const Input& in = game().input();
  moving_ = Vec3{in.axis("Horizontal"), 0, in.axis("Vertical")};
  if (MoveSpeed > 0 && moving_.sqr_length() > 0)
    transform().translate(moving_ * (MoveSpeed * dt), Space::Self);
}

void FirstPersonRig::take_pose() {
  Vec3 e = transform().local_euler_angles();
  yaw_ = std::isfinite(e.y) ? e.y : 0;
  pitch_ = std::isfinite(e.x) ? std::clamp(e.x, -PitchLimit, PitchLimit) : 0;
}

// The kick is subtracted because positive pitch looks down; it stays out of pitch_, so it fades
// without shifting the aim.
void FirstPersonRig::apply_pose() {
  transform().set_local_rotation(Quat::euler(0, yaw_, 0));
  if (Camera* view = ViewCamera.get())
    view->transform().set_local_rotation(view_rest_ * Quat::euler(pitch_ - kick_, 0, 0));
}

SG_COMPONENT(FirstPersonRig);

LookSettings::LookSettings(Game& game)
    : game_(game),
      sensitivity_(game.store().get_float(kLookSensitivityKey, kDefaultLookSensitivity)),
      inverted_(game.store().get_int(kLookInvertKey, 0) != 0) {
  // The finite test comes first because clamping would let a NaN through.
  sensitivity_ = std::isfinite(sensitivity_)
                     ? std::clamp(sensitivity_, kMinLookSensitivity, kMaxLookSensitivity)
                     : kDefaultLookSensitivity;
}

void LookSettings::set_sensitivity(float s) {
  if (!std::isfinite(s)) return;
  sensitivity_ = std::clamp(s, kMinLookSensitivity, kMaxLookSensitivity);
  game_.store().set_float(kLookSensitivityKey, sensitivity_);
}

void LookSettings::set_inverted(bool on) {
  inverted_ = on;
  game_.store().set_int(kLookInvertKey, on ? 1 : 0);
}

LookSettings& look_settings_of(Game& game) {
  if (auto* s = game.service<LookSettings>()) return *s;
  return game.set_service(std::make_shared<LookSettings>(game));
}

}  // namespace sg
