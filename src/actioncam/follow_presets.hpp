// The presets that follow the bullet: they ride beside it from launch, slow time when a target is
// seen and cut to the impact. One implementation over a row of constants per class; the bolt rows
// (AP_Bolt1, AP_Slowmotion1) only place the camera at launch and never take the view themselves.
#pragma once

#include "platform/kits/bullettime/action_preset.hpp"

namespace sg {

/// A time-scale window: scale and duration in real seconds.
struct Slow {
  float s, d;
};

enum class FollowKind : uint8_t {
  Bolt,   ///< AP_Bolt1 and AP_Slowmotion1
  Long,   ///< follows, and at the hit stops where it is (seen coming) or cuts behind the point
  Short,  ///< follows, and at the hit freezes one frame behind the point
};

struct FollowRow {
  FollowKind kind;
  float F0 = 20;  ///< FOV target at launch
  Slow first{};   ///< FirstDetected: s1, d1 (the bolt rows: its eased window)
  float L1 = 0;   ///< distance multiplier from FirstDetected
  Vec3 O1{};      ///< camera offset from FirstDetected
  float A2 = 0;   ///< TargetDetected: action seconds
  Slow detect{};  ///< TargetDetected: s2, d2 (eased)
  float L2 = 0;
  Vec3 O2{};
  float A3 = 0;     ///< TargetHited after a detection: action seconds
  Slow seen{};      ///< s3, d3 (at once)
  float F4 = 20;    ///< TargetHited without a detection: FOV target
  float A4 = 0;     ///< action seconds
  Slow unseen{};    ///< s4, d4 (at once)
  bool W4 = false;  ///< follow switch
};

template <const FollowRow& R>
class FollowPreset : public ActionPreset {
  static constexpr bool kFollows = R.kind != FollowKind::Bolt;

 public:
  SG_FIELDS_BEGIN(FollowPreset, ActionPreset);
  SG_FIELD(float, ZoomMulti) = 1;                 ///< scales the camera's offsets from the bullet
  SG_FIELD_IF(kFollows, bool, detected) = false;  ///< FirstDetected acted for the latest bullet
  SG_FIELDS_END();

  void Shoot(SceneObject& bullet) override;
  void FirstDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
  void TargetDetected(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;
  void TargetHited(ActionBullet& bullet, BulletHitter& target, Vec3 point) override;

 private:
  /// The bullet's side point: position + right x ZoomMulti - forward x ZoomMulti.
  Vec3 side_of(const ActionBullet& bullet) const;
};

namespace follow {
inline constexpr Vec3 kFwd{0, 0, 1}, kBack{0, 0, -1}, kRight{1, 0, 0}, kLeft{-1, 0, 0};
}

// The family, one row per class, as the tables give them.
inline constexpr FollowRow AP_Bolt1_row{.kind = FollowKind::Bolt, .first = {0, 0}};
inline constexpr FollowRow AP_Slowmotion1_row{.kind = FollowKind::Bolt, .first = {0.1f, 1.5f}};
inline constexpr FollowRow AP_BulletFollowPreset_10_row{.kind = FollowKind::Long,
                                                        .F0 = 20,
                                                        .first = {0.4f, 0.3f},
                                                        .L1 = 0.2f,
                                                        .O1 = {},
                                                        .A2 = 10,
                                                        .detect = {0.01f, 10},
                                                        .L2 = 0.5f,
                                                        .O2 = {},
                                                        .A3 = 1,
                                                        .seen = {0.05f, 0.1f},
                                                        .F4 = 20,
                                                        .A4 = 1,
                                                        .unseen = {0.1f, 1},
                                                        .W4 = false};
inline constexpr FollowRow AP_BulletFollowPreset_15_row{.kind = FollowKind::Long,
                                                        .F0 = 20,
                                                        .first = {0.5f, 5},
                                                        .L1 = 0,
                                                        .O1 = follow::kBack,
                                                        .A2 = 5,
                                                        .detect = {0.015f, 10},
                                                        .L2 = 1,
                                                        .O2 = follow::kFwd,
                                                        .A3 = 0.3f,
                                                        .seen = {0, 0},
                                                        .F4 = 20,
                                                        .A4 = 0,
                                                        .unseen = {0, 0},
                                                        .W4 = true};
inline constexpr FollowRow AP_BulletFollowPreset_16_row{.kind = FollowKind::Short,
                                                        .F0 = 20,
                                                        .first = {0.5f, 5},
                                                        .L1 = 0,
                                                        .O1 = follow::kBack,
                                                        .A2 = 5,
                                                        .detect = {0.018f, 10},
                                                        .L2 = 1,
                                                        .O2 = follow::kFwd};
inline constexpr FollowRow AP_BulletFollowPreset_17_row = AP_BulletFollowPreset_16_row;
inline constexpr FollowRow AP_BulletFollowPreset_6_row{.kind = FollowKind::Long,
                                                       .F0 = 70,
                                                       .first = {0.5f, 2},
                                                       .L1 = 0,
                                                       .O1 = follow::kLeft,
                                                       .A2 = 10,
                                                       .detect = {0.015f, 90},
                                                       .L2 = -0.1f,
                                                       .O2 = follow::kRight,
                                                       .A3 = 1,
                                                       .seen = {0.1f, 2},
                                                       .F4 = 70,
                                                       .A4 = 3,
                                                       .unseen = {2.1f, 2},
                                                       .W4 = false};
inline constexpr FollowRow AP_BulletFollowPreset_8_row{.kind = FollowKind::Long,
                                                       .F0 = 20,
                                                       .first = {0.8f, 3},
                                                       .L1 = 0,
                                                       .O1 = follow::kLeft,
                                                       .A2 = 10,
                                                       .detect = {0.02f, 8},
                                                       .L2 = -1.1f,
                                                       .O2 = follow::kRight,
                                                       .A3 = 2,
                                                       .seen = {0.1f, 0},
                                                       .F4 = 20,
                                                       .A4 = 2,
                                                       .unseen = {0.1f, 1.6f},
                                                       .W4 = false};
inline constexpr FollowRow AP_Bolt2_row{.kind = FollowKind::Long,
                                        .F0 = 20,
                                        .first = {0.6f, 5},
                                        .L1 = 0,
                                        .O1 = follow::kLeft,
                                        .A2 = 5,
                                        .detect = {0.015f, 10},
                                        .L2 = 0,
                                        .O2 = follow::kRight,
                                        .A3 = 0.3f,
                                        .seen = {0, 0},
                                        .F4 = 20,
                                        .A4 = 0,
                                        .unseen = {0, 0},
                                        .W4 = true};

using AP_Bolt1 = FollowPreset<AP_Bolt1_row>;
using AP_Slowmotion1 = FollowPreset<AP_Slowmotion1_row>;
using AP_BulletFollowPreset_10 = FollowPreset<AP_BulletFollowPreset_10_row>;
using AP_BulletFollowPreset_15 = FollowPreset<AP_BulletFollowPreset_15_row>;
using AP_BulletFollowPreset_16 = FollowPreset<AP_BulletFollowPreset_16_row>;
using AP_BulletFollowPreset_17 = FollowPreset<AP_BulletFollowPreset_17_row>;
using AP_BulletFollowPreset_6 = FollowPreset<AP_BulletFollowPreset_6_row>;
using AP_BulletFollowPreset_8 = FollowPreset<AP_BulletFollowPreset_8_row>;
using AP_Bolt2 = FollowPreset<AP_Bolt2_row>;

}  // namespace sg
