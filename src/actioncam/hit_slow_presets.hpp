// The presets that stage the hit itself: when the bullet comes close to a target they cut behind the
// impact point (or the target) and hold time almost still, then release it at the hit. One
// implementation over the table below, a row of constants per class.
#pragma once

#include "actioncam/follow_presets.hpp"
#include "platform/classes/family.hpp"

namespace sg {

enum class HitSlowGroup : uint8_t {
  ImpactPoint,  ///< behind the point the detection ray found; slows at once; the hit starts 1 s
  Target,       ///< looks at the target object; eased; the hit leaves time and action alone
};

/// What tells the hit-slow presets apart: one row per class. The target group uses neither
/// `detect_fov` nor `hit_slow`.
struct HitSlowRow {
  const char* name;
  HitSlowGroup group;
  float launch_fov;  ///< FOV target at launch
  Slow first_slow;   ///< FirstDetected's time scale (eased)
  Slow detect_slow;  ///< TargetDetected's (at once in the impact-point group, eased in the target group)
  float detect_action_seconds;  ///< TargetDetected: how long the action runs
  float detect_fov = 0;         ///< TargetDetected: FOV target (impact-point group)
  Slow hit_slow{};              ///< TargetHited's time scale (impact-point group)
};

// The family, one row per class, as the table gives them.
// clang-format off
inline constexpr HitSlowRow kHitSlowPresets[] = {
  {.name = "AP_HitSlowPreset_11", .group = HitSlowGroup::ImpactPoint, .launch_fov = 20,  .first_slow = {1, 0},       .detect_slow = {0.02f, 3},     .detect_action_seconds = 9,    .detect_fov = 105, .hit_slow = {0.02f, 0}},
  {.name = "AP_HitSlowPreset1",   .group = HitSlowGroup::ImpactPoint, .launch_fov = 20,  .first_slow = {1, 0},       .detect_slow = {0.005f, 0.8f}, .detect_action_seconds = 1.5f, .detect_fov = 80,  .hit_slow = {0.1f, 0}},
  {.name = "AP_SlowHitPreset_7",  .group = HitSlowGroup::ImpactPoint, .launch_fov = 20,  .first_slow = {0.2f, 0.3f}, .detect_slow = {1.5f, 0},      .detect_action_seconds = 0,    .detect_fov = 35,  .hit_slow = {0.01f, 0.1f}},
  {.name = "AP_HitSlowPreset_12", .group = HitSlowGroup::Target,      .launch_fov = 20,  .first_slow = {0, 0},       .detect_slow = {0, 0.2f},      .detect_action_seconds = 1},
  {.name = "AP_HitSlowPreset_13", .group = HitSlowGroup::Target,      .launch_fov = 20,  .first_slow = {0, 0},       .detect_slow = {0, 0},         .detect_action_seconds = 1},
  {.name = "AP_HitSlowPreset_14", .group = HitSlowGroup::Target,      .launch_fov = 20,  .first_slow = {0, 0},       .detect_slow = {0, 0},         .detect_action_seconds = 0.5f},
  {.name = "AP_FastHit_9",        .group = HitSlowGroup::Target,      .launch_fov = 180, .first_slow = {0, 0.3f},    .detect_slow = {0.5f, 1},      .detect_action_seconds = 1},
};
// clang-format on

template <ClassName N>
class HitSlowPreset : public ActionPreset {
  static constexpr const HitSlowRow& R = row_named(kHitSlowPresets, N.view());

 public:
  SG_FIELDS_BEGIN(HitSlowPreset, ActionPreset);
  SG_FIELD(float, ZoomMulti) = 1;  ///< kept for the scene data; this family places by the camera's distance
  SG_FIELDS_END();

  void Shoot(SceneObject& bullet) override;
  void FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
  void TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
  void TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
};

}  // namespace sg
