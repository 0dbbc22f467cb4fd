#include "platform/kits/rig/first_person_rig.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/game.hpp"
#include "platform/kits/touch/touch_input.hpp"

namespace sg {

void FirstPersonRig::on_first_frame() {
  // Start from the pose the scene gave: the rig's yaw, the view camera's own tilt kept as its rest.
  yaw_ = transform().euler_angles().y;
  if (Camera* view = ViewCamera.get()) view_rest_ = view->transform().local_rotation();
}

void FirstPersonRig::show_gun(bool show) {
  if (Camera* gun = GunCamera.get()) gun->set_enabled(show);
}

bool FirstPersonRig::gun_shown() const {
  const Camera* gun = GunCamera.get();
  return gun && gun->enabled();
}

void FirstPersonRig::look(Vec2 pixels) {
  float yaw_turn = pixels.x * LookSpeed * SensitivityX;
  // Dragging up looks up; a positive pitch looks down.
  float pitch_turn = -pixels.y * LookSpeed * SensitivityY;
  float pitch = std::clamp(pitch_ + pitch_turn, -PitchLimit, PitchLimit);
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

void FirstPersonRig::apply_pose() {
  transform().set_local_rotation(Quat::euler(0, yaw_, 0));
  if (Camera* view = ViewCamera.get())
    view->transform().set_local_rotation(view_rest_ * Quat::euler(pitch_ - kick_, 0, 0));
}

SG_COMPONENT(FirstPersonRig);

}  // namespace sg
