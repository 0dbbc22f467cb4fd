// The hit reactions: what a shootable object does when a tracked bullet hits it. Eleven classes,
// one implementation over the table below. A row's columns are steps the family runs in order: on
// its first frame it takes components of its own object and switches some targets; at a hit it
// sounds, does the base hit handling and switches targets at once, then switches more after a wait
// in game time, and more again after a second wait (also counted from the hit).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/family.hpp"
#include "platform/kits/bullettime/bullet_hitter.hpp"
#include "platform/kits/bullettime/kind_ref.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/render.hpp"

namespace sg {

/// What a reaction can switch, each one configured field (or a pair). A reaction has the field of
/// every target some column of its row names.
enum ReactionTarget : uint32_t {
  kMesh = 1 << 0,        ///< `Mesh`, a mesh renderer
  kBox = 1 << 1,         ///< `box`, a box collider
  kBoxc = 1 << 2,        ///< `Boxc` and `Boxc2`, colliders of any shape
  kMytag = 1 << 3,       ///< `mytag`, an object
  kMaterial = 1 << 4,    ///< `materiall` and `rend`: on puts the list's first material onto `rend`
  kEnableNext = 1 << 5,  ///< `enableNext`, an object
  kDisblethis = 1 << 6,  ///< `disblethis`, an object
  kEnablethis = 1 << 7,  ///< `enablethis`, a component of any kind
  kAnim = 1 << 8,        ///< `anim`, an animator
  kLight = 1 << 9,       ///< `light`
};

/// Targets one step switches on and off. They are switched in the order of ReactionTarget, so a
/// step that activates one object and deactivates another activates first.
struct Switches {
  uint32_t on = 0, off = 0;
  constexpr uint32_t targets() const { return on | off; }
};

/// What tells the hit reactions apart: one row per class.
struct ReactionRow {
  const char* name;
  bool sound;      ///< plays one of its hit sounds at the hit point
  bool base;       ///< does the base hit handling (the decay effect); false and silent: swallows the hit
  uint32_t takes;  ///< Mesh, box or light: taken from its own object on its first frame
  Switches first_frame;     ///< switched on its first frame, after taking
  Switches at_hit;          ///< switched at the hit
  float wait;               ///< seconds of game time from the hit to `after_wait`
  Switches after_wait;      ///< switched after `wait`
  float wait2 = 0;          ///< seconds of game time from the hit to `after_wait2`
  Switches after_wait2{};   ///< switched after `wait2`
  bool hit_action = false;  ///< answers the `hit` action (by doing nothing; some scenes wire it up)
};

// The family, one row per class.
// clang-format off
inline constexpr ReactionRow kHitReactions[] = {
  {.name = "Hit_Dc",                 .sound = true,  .base = true,  .takes = kMesh | kBox, .first_frame = {.on = kMesh | kBox},   .at_hit = {.off = kMesh | kBox},                               .wait = 9,  .after_wait = {.on = kMesh | kBox}},
  {.name = "Hit_Dc_tag",             .sound = true,  .base = true,  .takes = kMesh,        .first_frame = {.on = kMesh | kMytag}, .at_hit = {.off = kMesh | kMytag},                             .wait = 10, .after_wait = {.on = kMesh | kMytag}},
  {.name = "Hit_DcDistance",         .sound = false, .base = true,  .takes = 0,            .first_frame = {},                     .at_hit = {.on = kMaterial | kEnableNext, .off = kDisblethis}, .wait = 0,  .after_wait = {}},
  {.name = "Hit_DcDistanceTime",     .sound = false, .base = true,  .takes = 0,            .first_frame = {.on = kMesh | kBox},   .at_hit = {},                                                  .wait = 1,  .after_wait = {.on = kEnablethis, .off = kMesh | kBox}},
  {.name = "Hit_DsabObj",            .sound = false, .base = true,  .takes = 0,            .first_frame = {},                     .at_hit = {.on = kEnableNext, .off = kDisblethis},             .wait = 0,  .after_wait = {}},
  {.name = "Hit_DsabObj1",           .sound = false, .base = true,  .takes = 0,            .first_frame = {},                     .at_hit = {.off = kDisblethis},                                .wait = 0,  .after_wait = {}},
  {.name = "Hit_DsabObjtime",        .sound = false, .base = true,  .takes = 0,            .first_frame = {},                     .at_hit = {},                                                  .wait = 1,  .after_wait = {.off = kMesh | kBoxc},                   .wait2 = 2, .after_wait2 = {.on = kEnableNext, .off = kDisblethis}},
  {.name = "Hit_Normal",             .sound = false, .base = true,  .takes = 0,            .first_frame = {},                     .at_hit = {},                                                  .wait = 0,  .after_wait = {},                                       .hit_action = true},
  {.name = "Hit_Normal1",            .sound = false, .base = false, .takes = 0,            .first_frame = {},                     .at_hit = {},                                                  .wait = 0,  .after_wait = {}},
  {.name = "DisableAnim",            .sound = true,  .base = true,  .takes = 0,            .first_frame = {.on = kAnim},          .at_hit = {.off = kAnim},                                      .wait = 2,  .after_wait = {.on = kAnim}},
  {.name = "DisableComponent_OnHit", .sound = true,  .base = true,  .takes = kLight,       .first_frame = {.off = kLight},        .at_hit = {.on = kLight},                                      .wait = 2,  .after_wait = {.off = kLight}},
};
// clang-format on

/// True when every row of `table` makes sense: it takes only what its own object can give, it
/// never switches a material off, and each wait has switches after it (and each such step a wait).
consteval bool reaction_rows_valid(const auto& table) {
  for (const ReactionRow& r : table) {
    if ((r.takes & ~(kMesh | kBox | kLight)) != 0) return false;
    for (Switches s : {r.first_frame, r.at_hit, r.after_wait, r.after_wait2})
      if ((s.off & kMaterial) != 0) return false;
    if ((r.wait > 0) != (r.after_wait.targets() != 0)) return false;
    if ((r.wait2 > 0) != (r.after_wait2.targets() != 0)) return false;
  }
  return true;
}
static_assert(reaction_rows_valid(kHitReactions), "a hit reaction's row takes, switches or waits wrongly");

template <ClassName N>
class HitReaction : public BulletHitter {
  static constexpr const ReactionRow& R = row_named(kHitReactions, N.view());
  /// Every target some column of the row names.
  static constexpr uint32_t kUses = R.takes | R.first_frame.targets() | R.at_hit.targets() |
                                    R.after_wait.targets() | R.after_wait2.targets();
  static constexpr bool uses(uint32_t t) { return (kUses & t) != 0; }

 public:
  SG_FIELDS_BEGIN(HitReaction, BulletHitter);
  SG_FIELD_IF(uses(kMesh), Handle<MeshRenderer>, Mesh);
  SG_FIELD_IF(uses(kBox), Handle<BoxCollider>, box);
  SG_FIELD_IF(uses(kBoxc), KindRef<Collider>, Boxc);
  SG_FIELD_IF(uses(kBoxc), KindRef<Collider>, Boxc2);
  SG_FIELD_IF(uses(kMytag), Handle<SceneObject>, mytag);
  SG_FIELD_IF(uses(kEnableNext), Handle<SceneObject>, enableNext);
  SG_FIELD_IF(uses(kDisblethis), Handle<SceneObject>, disblethis);
  SG_FIELD_IF(uses(kMaterial), std::vector<MaterialRef>, materiall);
  SG_FIELD_IF(uses(kMaterial), Handle<MeshRenderer>, rend);
  SG_FIELD_IF(uses(kEnablethis), KindRef<Component>, enablethis);
  SG_FIELD_IF(uses(kAnim), Handle<Animator>, anim);
  SG_FIELD_IF(uses(kLight), Handle<Light>, light);
  SG_FIELDS_END();

  static void describe(ClassBuilder<HitReaction>& c);
  void on_first_frame() requires(R.takes != 0 || R.first_frame.targets() != 0) {
    if constexpr ((R.takes & kMesh) != 0) Mesh = Handle<MeshRenderer>(get<MeshRenderer>());
    if constexpr ((R.takes & kBox) != 0) box = Handle<BoxCollider>(get<BoxCollider>());
    if constexpr ((R.takes & kLight) != 0) light = Handle<Light>(get<Light>());
    apply(R.first_frame, R.takes);
  }
  void OnHit(const RaycastHit& hit, ActionBullet& bullet) override;
  /// Does nothing (a public action some scenes wire up).
  void hit() {}

 private:
  /// Switches the targets of `s`, in the fixed order; `taken` are those the first frame took from
  /// its own object (a missing one is reported as such).
  void apply(Switches s, uint32_t taken = 0);
  /// Switches `now`, waits `wait` seconds of game time, switches `later`.
  Routine switch_after(Switches now, float wait, Switches later);
  void swap_material();
  /// Logs once that `field` is not set and its step is skipped.
  void missing(const char* field);
  /// Enables a component or activates an object, or the opposite; a missing one is logged once
  /// (under `field`) and skipped.
  template <class T>
  void toggle(T* target, bool on, const char* field);
};

}  // namespace sg
