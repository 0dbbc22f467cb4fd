// The hit reactions: what a shootable object does when a tracked bullet hits it. Eleven classes,
// one implementation; each is a row of the table below (which fields it has, whether it sounds, what
// it takes on its first frame, and what it switches, at once or after waits in game time).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kits/bullettime/bullet_hitter.hpp"
#include "platform/kits/bullettime/kind_ref.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/render.hpp"

namespace sg {

/// The configured fields a reaction may have (a row says which of them it has).
enum ReactionField : uint32_t {
  kMesh = 1 << 0,
  kBox = 1 << 1,
  kBoxc = 1 << 2,  // with Boxc2
  kMytag = 1 << 3,
  kEnableNext = 1 << 4,
  kDisblethis = 1 << 5,
  kMateriall = 1 << 6,  // with rend
  kEnablethis = 1 << 7,
  kAnim = 1 << 8,
  kLight = 1 << 9,
};

/// What the reaction does on its first frame.
enum class FirstFrame : uint8_t {
  Nothing,
  TakeMeshAndBox,   ///< takes its own object's mesh renderer and box collider, enables both
  TakeMeshShowTag,  ///< takes its own mesh renderer and enables it; activates `mytag`
  ShowMeshAndBox,   ///< enables the configured mesh and box
  EnableAnim,       ///< enables `anim`
  TakeLightOff,     ///< takes its own light and switches it off
};

/// What a hit makes it do.
enum class Reaction : uint8_t {
  HideMeshBox,      ///< hide mesh and box; after `wait` show them again
  HideMeshTag,      ///< hide mesh, deactivate `mytag`; after `wait` back
  SwapMaterial,     ///< at once: first material onto `rend`, activate `enableNext`, deactivate `disblethis`
  LaterHideEnable,  ///< after `wait`: hide mesh and box, enable `enablethis`
  SwitchObjects,    ///< at once: activate `enableNext`, deactivate `disblethis`
  DisableObject,    ///< at once: deactivate `disblethis`
  LaterHideAndSwitch,  ///< after `wait`: hide mesh, Boxc, Boxc2; after `wait2`: switch objects
  BaseOnly,            ///< the base hit handling only
  Swallow,             ///< nothing at all, not even the base hit handling
  FreezeAnim,          ///< disable `anim`; after `wait` enable it
  BlinkLight,          ///< light on; after `wait` off
};

struct ReactionRow {
  uint32_t fields;
  bool sound;  ///< plays a hit sound at the hit point
  FirstFrame first;
  Reaction reaction;
  float wait = 0, wait2 = 0;  ///< seconds of game time
};

template <const ReactionRow& R>
class HitReaction : public BulletHitter {
  static constexpr bool has(uint32_t f) { return (R.fields & f) != 0; }

 public:
  SG_FIELDS_BEGIN(HitReaction, BulletHitter);
  SG_FIELD_IF(has(kMesh), Handle<MeshRenderer>, Mesh);
  SG_FIELD_IF(has(kBox), Handle<BoxCollider>, box);
  SG_FIELD_IF(has(kBoxc), KindRef<Collider>, Boxc);
  SG_FIELD_IF(has(kBoxc), KindRef<Collider>, Boxc2);
  SG_FIELD_IF(has(kMytag), Handle<SceneObject>, mytag);
  SG_FIELD_IF(has(kEnableNext), Handle<SceneObject>, enableNext);
  SG_FIELD_IF(has(kDisblethis), Handle<SceneObject>, disblethis);
  SG_FIELD_IF(has(kMateriall), std::vector<MaterialRef>, materiall);
  SG_FIELD_IF(has(kMateriall), Handle<MeshRenderer>, rend);
  SG_FIELD_IF(has(kEnablethis), KindRef<Component>, enablethis);
  SG_FIELD_IF(has(kAnim), Handle<Animator>, anim);
  SG_FIELD_IF(has(kLight), Handle<Light>, light);
  SG_FIELDS_END();

  static void describe(ClassBuilder<HitReaction>& c);
  void on_first_frame() requires(R.first != FirstFrame::Nothing);
  void OnHit(const RaycastHit& hit, ActionBullet& bullet) override;
  /// Does nothing (a public action some scenes wire up).
  void hit() {}

 private:
  void react();
  Routine rMesh();
  Routine rObj();
  Routine MuzzleFlashCR();
  void switch_objects();
  /// Enables or disables a configured component; a missing one is logged once and skipped.
  void set(Component* c, bool on, const char* field);
  void set(SceneObject* o, bool on, const char* field);
  void missing(const char* field);
  std::vector<const char*> reported_;  // fields already reported missing (one line each)
};

// The family, one row per class.
inline constexpr ReactionRow Hit_Dc_row{kMesh | kBox, true, FirstFrame::TakeMeshAndBox, Reaction::HideMeshBox,
                                        9};
inline constexpr ReactionRow Hit_Dc_tag_row{kMesh | kMytag, true, FirstFrame::TakeMeshShowTag,
                                            Reaction::HideMeshTag, 10};
inline constexpr ReactionRow Hit_DcDistance_row{kEnableNext | kDisblethis | kMateriall, false,
                                                FirstFrame::Nothing, Reaction::SwapMaterial};
inline constexpr ReactionRow Hit_DcDistanceTime_row{kMesh | kBox | kEnablethis, false,
                                                    FirstFrame::ShowMeshAndBox, Reaction::LaterHideEnable, 1};
inline constexpr ReactionRow Hit_DsabObj_row{kEnableNext | kDisblethis, false, FirstFrame::Nothing,
                                             Reaction::SwitchObjects};
inline constexpr ReactionRow Hit_DsabObj1_row{kDisblethis, false, FirstFrame::Nothing,
                                              Reaction::DisableObject};
inline constexpr ReactionRow Hit_DsabObjtime_row{kMesh | kBoxc | kEnableNext | kDisblethis,
                                                 false,
                                                 FirstFrame::Nothing,
                                                 Reaction::LaterHideAndSwitch,
                                                 1,
                                                 2};
inline constexpr ReactionRow Hit_Normal_row{0, false, FirstFrame::Nothing, Reaction::BaseOnly};
inline constexpr ReactionRow Hit_Normal1_row{0, false, FirstFrame::Nothing, Reaction::Swallow};
inline constexpr ReactionRow DisableAnim_row{kAnim, true, FirstFrame::EnableAnim, Reaction::FreezeAnim, 2};
inline constexpr ReactionRow DisableComponent_OnHit_row{kLight, true, FirstFrame::TakeLightOff,
                                                        Reaction::BlinkLight, 2};

using Hit_Dc = HitReaction<Hit_Dc_row>;
using Hit_Dc_tag = HitReaction<Hit_Dc_tag_row>;
using Hit_DcDistance = HitReaction<Hit_DcDistance_row>;
using Hit_DcDistanceTime = HitReaction<Hit_DcDistanceTime_row>;
using Hit_DsabObj = HitReaction<Hit_DsabObj_row>;
using Hit_DsabObj1 = HitReaction<Hit_DsabObj1_row>;
using Hit_DsabObjtime = HitReaction<Hit_DsabObjtime_row>;
using Hit_Normal = HitReaction<Hit_Normal_row>;
using Hit_Normal1 = HitReaction<Hit_Normal1_row>;
using DisableAnim = HitReaction<DisableAnim_row>;
using DisableComponent_OnHit = HitReaction<DisableComponent_OnHit_row>;

}  // namespace sg
