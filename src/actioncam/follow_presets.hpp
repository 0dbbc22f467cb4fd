// The presets that follow the bullet: they ride beside it from launch, slow time when a target is
// seen and cut to the impact. One implementation over the table below, a row of constants per class;
// the bolt rows (AP_Bolt1, AP_Slowmotion1) only place the camera at launch and never take the view
// themselves.
#pragma once

#include "platform/classes/family.hpp"
#include "platform/kits/bullettime/action_preset.hpp"

namespace sg {

/// A time-scale window: the scale and how long it holds, in real seconds.
struct Slow {
  float scale, seconds;
};

/// How a follow preset goes through a shot (a choice many rows share).
enum class FollowKind : uint8_t {
  Bolt,   ///< places the camera behind the bullet once it sees a target; ends the action at the hit
  Long,   ///< follows, and at the hit stops where it is (seen coming) or cuts behind the point
  Short,  ///< follows, and at the hit freezes one frame behind the point
};

/// What tells the follow presets apart: one row per class. The bolt rows use only the launch and
/// first-detection columns, the short rows none of the hit's.
struct FollowRow {
  const char* name;
  FollowKind kind;
  float launch_fov;                     ///< FOV target at launch
  Slow first_slow;                      ///< FirstDetected's time scale (the bolt rows: eased)
  float first_distance = 0;             ///< distance multiplier from FirstDetected
  Vec3 first_offset{};                  ///< camera offset from FirstDetected
  float detect_action_seconds = 0;      ///< TargetDetected: how long the action runs
  Slow detect_slow{};                   ///< TargetDetected's time scale (eased)
  float detect_distance = 0;            ///< distance multiplier from TargetDetected
  Vec3 detect_offset{};                 ///< camera offset from TargetDetected
  float seen_hit_action_seconds = 0;    ///< TargetHited after a detection: how long the action runs
  Slow seen_hit_slow{};                 ///< its time scale (at once)
  float unseen_hit_fov = 0;             ///< TargetHited without a detection: FOV target
  float unseen_hit_action_seconds = 0;  ///< how long the action runs
  Slow unseen_hit_slow{};               ///< its time scale (at once)
  bool unseen_hit_follows = false;      ///< the camera goes on following the bullet
};

namespace follow {
inline constexpr Vec3 kFwd{0, 0, 1}, kBack{0, 0, -1}, kRight{1, 0, 0}, kLeft{-1, 0, 0};
}

// The family, one row per class, as the tables give them.
// clang-format off
inline constexpr FollowRow kFollowPresets[] = {
  {.name = "AP_Bolt1",                 .kind = FollowKind::Bolt,  .launch_fov = 20, .first_slow = {0, 0}},
  {.name = "AP_Slowmotion1",           .kind = FollowKind::Bolt,  .launch_fov = 20, .first_slow = {0.1f, 1.5f}},
  {.name = "AP_BulletFollowPreset_10", .kind = FollowKind::Long,  .launch_fov = 20, .first_slow = {0.4f, 0.3f}, .first_distance = 0.2f, .first_offset = {},            .detect_action_seconds = 10, .detect_slow = {0.01f, 10},  .detect_distance = 0.5f,  .detect_offset = {},             .seen_hit_action_seconds = 1,    .seen_hit_slow = {0.05f, 0.1f}, .unseen_hit_fov = 20, .unseen_hit_action_seconds = 1, .unseen_hit_slow = {0.1f, 1},    .unseen_hit_follows = false},
  {.name = "AP_BulletFollowPreset_15", .kind = FollowKind::Long,  .launch_fov = 20, .first_slow = {0.5f, 5},    .first_distance = 0,    .first_offset = follow::kBack, .detect_action_seconds = 5,  .detect_slow = {0.015f, 10}, .detect_distance = 1,     .detect_offset = follow::kFwd,   .seen_hit_action_seconds = 0.3f, .seen_hit_slow = {0, 0},        .unseen_hit_fov = 20, .unseen_hit_action_seconds = 0, .unseen_hit_slow = {0, 0},       .unseen_hit_follows = true},
  {.name = "AP_BulletFollowPreset_16", .kind = FollowKind::Short, .launch_fov = 20, .first_slow = {0.5f, 5},    .first_distance = 0,    .first_offset = follow::kBack, .detect_action_seconds = 5,  .detect_slow = {0.018f, 10}, .detect_distance = 1,     .detect_offset = follow::kFwd},
  {.name = "AP_BulletFollowPreset_17", .kind = FollowKind::Short, .launch_fov = 20, .first_slow = {0.5f, 5},    .first_distance = 0,    .first_offset = follow::kBack, .detect_action_seconds = 5,  .detect_slow = {0.018f, 10}, .detect_distance = 1,     .detect_offset = follow::kFwd},
  {.name = "AP_BulletFollowPreset_6",  .kind = FollowKind::Long,  .launch_fov = 70, .first_slow = {0.5f, 2},    .first_distance = 0,    .first_offset = follow::kLeft, .detect_action_seconds = 10, .detect_slow = {0.015f, 90}, .detect_distance = -0.1f, .detect_offset = follow::kRight, .seen_hit_action_seconds = 1,    .seen_hit_slow = {0.1f, 2},     .unseen_hit_fov = 70, .unseen_hit_action_seconds = 3, .unseen_hit_slow = {2.1f, 2},    .unseen_hit_follows = false},
  {.name = "AP_BulletFollowPreset_8",  .kind = FollowKind::Long,  .launch_fov = 20, .first_slow = {0.8f, 3},    .first_distance = 0,    .first_offset = follow::kLeft, .detect_action_seconds = 10, .detect_slow = {0.02f, 8},   .detect_distance = -1.1f, .detect_offset = follow::kRight, .seen_hit_action_seconds = 2,    .seen_hit_slow = {0.1f, 0},     .unseen_hit_fov = 20, .unseen_hit_action_seconds = 2, .unseen_hit_slow = {0.1f, 1.6f}, .unseen_hit_follows = false},
  {.name = "AP_Bolt2",                 .kind = FollowKind::Long,  .launch_fov = 20, .first_slow = {0.6f, 5},    .first_distance = 0,    .first_offset = follow::kLeft, .detect_action_seconds = 5,  .detect_slow = {0.015f, 10}, .detect_distance = 0,     .detect_offset = follow::kRight, .seen_hit_action_seconds = 0.3f, .seen_hit_slow = {0, 0},        .unseen_hit_fov = 20, .unseen_hit_action_seconds = 0, .unseen_hit_slow = {0, 0},       .unseen_hit_follows = true},
};
// clang-format on

template <ClassName N>
class FollowPreset : public ActionPreset {
  static constexpr const FollowRow& R = row_named(kFollowPresets, N.view());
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

}  // namespace sg
