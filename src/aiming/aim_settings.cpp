/*
 * Keeps the player's aiming settings in step with the store and works out how much of the phone's
 * turn an aimer passes on. AimSettings is created once per game, reads and checks the stored
 * values then, and afterwards answers from its members while the setters write changes through.
 * Each aimer has its own AimAssist: share gives the part of the turn to let through, and follow
 * applies it by adjusting an offset that recentre can replace. Calibration is a count that each
 * assist compares with the one it last served.
 */
#include "aiming/aim_settings.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {

namespace {
const SavedKey& key_zoom() { return kAimKeys[0]; }
const SavedKey& key_dead_zone() { return kAimKeys[1]; }
const SavedKey& key_mode() { return kAimKeys[2]; }
// Every mode but Attitude gets the rate key, so callers have to rule out Touch themselves.
const SavedKey& key_class(AimMode m) { return kAimKeys[m == AimMode::Attitude ? 3 : 4]; }

float clamp_dead_zone(float v) { return std::clamp(v, 0.0f, kMaxDeadZone); }

bool valid_mode(int32_t m) { return m >= 0 && m <= static_cast<int32_t>(AimMode::Rate); }

/// Below this an angle of turn is no turn (degrees), so a still phone leaves the view untouched.
constexpr float kStill = 1e-6f;
}  // namespace

AimSettings::AimSettings(Game& game)
    : game_(game),
      zoom_scaled_(game.store().get_int(key_zoom().name, key_zoom().int_default) != 0),
      dead_zone_(game.store().get_float(key_dead_zone().name, key_dead_zone().float_default)),
      mode_(game.store().get_int(key_mode().name, key_mode().int_default)),
      attitude_class_(game.store().get_string(key_class(AimMode::Attitude).name)),
      rate_class_(game.store().get_string(key_class(AimMode::Rate).name)) {
  // A damaged or hand-edited value reads as the nearest sound one.
  dead_zone_ = std::isfinite(dead_zone_) ? clamp_dead_zone(dead_zone_) : key_dead_zone().float_default;
  // The default of -1 is no valid mode either, and mode() answers it with the scene's choice; a
  // stored 7 ends up there too.
  if (!valid_mode(mode_)) mode_ = key_mode().int_default;
}

void AimSettings::set_zoom_scaled(bool on) {
  zoom_scaled_ = on;
  game_.store().set_int(key_zoom().name, on ? 1 : 0);
}

void AimSettings::set_dead_zone(float v) {
  // std::clamp would let a NaN through, since its comparisons with one are all false.
  if (!std::isfinite(v)) return;
  dead_zone_ = clamp_dead_zone(v);
  game_.store().set_float(key_dead_zone().name, dead_zone_);
}

AimMode AimSettings::mode(AimMode scene_default) const {
  return valid_mode(mode_) ? static_cast<AimMode>(mode_) : scene_default;
}

void AimSettings::set_mode(AimMode m) {
  if (!valid_mode(static_cast<int32_t>(m))) return;
  mode_ = static_cast<int32_t>(m);
  game_.store().set_int(key_mode().name, mode_);
}

const std::string& AimSettings::aimer_class(AimMode m) const {
  return m == AimMode::Attitude ? attitude_class_ : rate_class_;
}

void AimSettings::set_aimer_class(AimMode m, std::string_view cls) {
  if (m == AimMode::Touch) return;
  (m == AimMode::Attitude ? attitude_class_ : rate_class_) = std::string(cls);
  game_.store().set_string(key_class(m).name, cls);
}

bool AimSettings::clutch() {
  uint64_t frame = game_.time().frame_count;
  // Read once per frame, so all aimers get the same answer within it. The starting value of
  // clutch_frame_ is the largest number, so the first call does read the input.
  if (frame != clutch_frame_) {
    clutch_frame_ = frame;
    clutch_ = game_.input().key(kClutchKey) || touch_input_of(game_).control_held(kClutchControl);
  }
  return clutch_;
}

AimSettings& aim_settings_of(Game& game) {
  if (auto* s = game.service<AimSettings>()) return *s;
  return game.set_service(std::make_shared<AimSettings>(game));
}

// ---- AimAssist

void AimAssist::attach(Component& aimer) {
  if (settings_) return;
  settings_ = &aim_settings_of(aimer.game());
  served_ = settings_->calibrations();
}

AimSettings& AimAssist::settings(Component& aimer) {
  if (!settings_) attach(aimer);
  return *settings_;
}

float AimAssist::share(Component& aimer) {
  AimSettings& s = settings(aimer);
  if (s.clutch()) return 0;
  if (!s.zoom_scaled()) return 1;
  // Searched for only once, even when nothing is found; without a camera the share stays 1.
  if (!looked_for_camera_) {
    // The camera the aimer turns: its own, one below it (a rig's view), else the main one.
    looked_for_camera_ = true;
    Camera* cam = aimer.object().get_in_children<Camera>();
    camera_ = cam ? cam : main_camera(aimer.game());
  }
  Camera* cam = camera_.get();
  if (!cam) return 1;
  float fov = cam->field_of_view;
  if (fov != last_fov_) {
    last_fov_ = fov;
    if (std::isfinite(fov) && fov > 0 && fov < 180) {
      // The widest angle is learned from what has been seen, so the first valid one gives a share
      // of 1. With 60 degrees as the widest, 20 degrees gives tan(10) / tan(30), about 0.31.
      widest_fov_ = std::max(widest_fov_, fov);
      zoom_share_ = std::tan(fov * 0.5f * kDeg2Rad) / std::tan(widest_fov_ * 0.5f * kDeg2Rad);
    } else {
      zoom_share_ = 1;
    }
  }
  return zoom_share_;
}

bool AimAssist::calibration_due(Component& aimer) { return settings(aimer).calibrations() != served_; }

// Takes over the whole count, so several requests made before this are served by one calibration.
void AimAssist::served(Component& aimer) { served_ = settings(aimer).calibrations(); }

Vec3 AimAssist::dead_zoned(Component& aimer, Vec3 rate) {
  float dz = settings(aimer).dead_zone();
  // Squares are compared to save a root. With a dead zone of 0 nothing is below it and every rate
  // passes.
  return rate.sqr_length() < dz * dz ? Vec3{} : rate;
}

Quat AimAssist::follow(Quat mapped, float share) {
  if (has_last_ && share != 1) {
    // The view takes `share` of the mapping's change since the last frame; the offset keeps the rest.
    Quat change = (last_.inverse() * mapped).normalized();
    Quat taken = share > 0 ? slerp(Quat::identity(), change, share) : Quat::identity();
    // The new offset is chosen so that offset times mapped equals the pose the view should have.
    // If the phone turns 10 degrees about one axis with a share of 0.3, the view turns 3 and the
    // offset takes up the other 7; with a share of 0 the view stays put.
    if (angle(Quat::identity(), change) > kStill) {
      Quat applied = (offset_ * last_ * taken).normalized();
      offset_ = (applied * mapped.inverse()).normalized();
    }
  }
  last_ = mapped, has_last_ = true;
  // Without an offset the mapping is returned untouched, free of the rounding a product would add.
  return offset_ == Quat::identity() ? mapped : (offset_ * mapped).normalized();
}

void AimAssist::recentre(Quat mapped, Quat rest) {
  offset_ = (rest * mapped.inverse()).normalized();
  // The next follow() measures its change from here, so the jump to the new pose is not scaled as
  // a turn.
  last_ = mapped, has_last_ = true;
}

}  // namespace sg
