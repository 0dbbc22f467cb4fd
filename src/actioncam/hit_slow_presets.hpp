// The presets that stage the hit itself: when the bullet comes close to a target they cut behind the
// impact point (or the target) and hold time almost still, then release it at the hit. One
// implementation over a row of constants per class.
#pragma once

#include "actioncam/follow_presets.hpp"

namespace sg {

enum class HitSlowGroup : uint8_t {
  ImpactPoint,  ///< behind the point the detection ray found; slows at once; the hit starts 1 s
  Target,       ///< looks at the target object; eased; the hit leaves time and action alone
};

struct HitSlowRow {
  HitSlowGroup group;
  float F0;      ///< FOV target at launch
  Slow first;    ///< FirstDetected: s1, d1 (eased)
  Slow detect;   ///< TargetDetected: s2, d2 (at once in the impact-point group, eased in the target group)
  float A2;      ///< TargetDetected: action seconds
  float F2 = 0;  ///< TargetDetected: FOV target (impact-point group)
  Slow hit{};    ///< TargetHited: s3, d3 (impact-point group)
};

template <const HitSlowRow& R>
class HitSlowPreset : public ActionPreset {
 public:
  SG_FIELDS_BEGIN(HitSlowPreset, ActionPreset);
  SG_FIELD(float, ZoomMulti) = 1;  ///< kept for the scene data; this family places by the camera's distance
  SG_FIELDS_END();

  void Shoot(SceneObject& bullet) override;
  void FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
  void TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
  void TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
};

// The family, one row per class, as the table gives them.
inline constexpr HitSlowRow AP_HitSlowPreset_11_row{
    HitSlowGroup::ImpactPoint, 20, {1, 0}, {0.02f, 3}, 9, 105, {0.02f, 0}};
inline constexpr HitSlowRow AP_HitSlowPreset1_row{
    HitSlowGroup::ImpactPoint, 20, {1, 0}, {0.005f, 0.8f}, 1.5f, 80, {0.1f, 0}};
inline constexpr HitSlowRow AP_SlowHitPreset_7_row{
    HitSlowGroup::ImpactPoint, 20, {0.2f, 0.3f}, {1.5f, 0}, 0, 35, {0.01f, 0.1f}};
inline constexpr HitSlowRow AP_HitSlowPreset_12_row{HitSlowGroup::Target, 20, {0, 0}, {0, 0.2f}, 1};
inline constexpr HitSlowRow AP_HitSlowPreset_13_row{HitSlowGroup::Target, 20, {0, 0}, {0, 0}, 1};
inline constexpr HitSlowRow AP_HitSlowPreset_14_row{HitSlowGroup::Target, 20, {0, 0}, {0, 0}, 0.5f};
inline constexpr HitSlowRow AP_FastHit_9_row{HitSlowGroup::Target, 180, {0, 0.3f}, {0.5f, 1}, 1};

using AP_HitSlowPreset_11 = HitSlowPreset<AP_HitSlowPreset_11_row>;
using AP_HitSlowPreset1 = HitSlowPreset<AP_HitSlowPreset1_row>;
using AP_SlowHitPreset_7 = HitSlowPreset<AP_SlowHitPreset_7_row>;
using AP_HitSlowPreset_12 = HitSlowPreset<AP_HitSlowPreset_12_row>;
using AP_HitSlowPreset_13 = HitSlowPreset<AP_HitSlowPreset_13_row>;
using AP_HitSlowPreset_14 = HitSlowPreset<AP_HitSlowPreset_14_row>;
using AP_FastHit_9 = HitSlowPreset<AP_FastHit_9_row>;

}  // namespace sg
