/*
 * Turns a bullet hit into a change on linked objects, with the reaction chosen at compile time by
 * a ReactionRow. The first frame can look up components and set their starting state; after that
 * OnHit calls the base handler and then react, which either acts at once or starts routines that
 * wait between steps. Linked components and objects are switched through the two set overloads,
 * which tolerate an unset link and report it through missing.
 */
#include "actioncam/hit_reactions.hpp"

#include <algorithm>

#include "platform/runtime/game.hpp"

namespace sg {

template <const ReactionRow& R>
void HitReaction<R>::describe(ClassBuilder<HitReaction>& c) {
  if constexpr (R.reaction == Reaction::BaseOnly) c.action("hit", &HitReaction::hit);
}

template <const ReactionRow& R>
void HitReaction<R>::missing(const char* field) {
  // Hits can repeat, so reported_ remembers which fields were already logged and keeps the same
  // message from filling the log.
  if (std::find(reported_.begin(), reported_.end(), field) != reported_.end()) return;
  reported_.push_back(field);
  game().log().log(std::string(class_info().name) + " on '" + object().path() + "': " + field +
                   " is not set; that step is skipped");
}

// A null pointer is allowed: the step is skipped and logged under the given field text, and the
// caller's remaining steps still run.
template <const ReactionRow& R>
void HitReaction<R>::set(Component* c, bool on, const char* field) {
  if (c)
    c->set_enabled(on);
  else
    missing(field);
}

// The same rule for a whole object, which is activated or deactivated instead of having one
// component enabled.
template <const ReactionRow& R>
void HitReaction<R>::set(SceneObject* o, bool on, const char* field) {
  if (o)
    o->set_active(on);
  else
    missing(field);
}

// The requires clause removes this method from classes whose row has nothing to do on the first
// frame.
template <const ReactionRow& R>
void HitReaction<R>::on_first_frame() requires(R.first != FirstFrame::Nothing) {
  if constexpr (R.first == FirstFrame::TakeMeshAndBox || R.first == FirstFrame::TakeMeshShowTag) {
    // The lookup replaces whatever Mesh was linked to before, and it must come before set, which
    // works on the new handle.
    Mesh = Handle<MeshRenderer>(get<MeshRenderer>());
    set(Mesh.get(), true, "Mesh (a MeshRenderer on its own object)");
  }
  if constexpr (R.first == FirstFrame::TakeMeshAndBox) {
    box = Handle<BoxCollider>(get<BoxCollider>());
    set(box.get(), true, "box (a BoxCollider on its own object)");
  }
  if constexpr (R.first == FirstFrame::TakeMeshShowTag) set(mytag.get(), true, "mytag");
  // Unlike the Take cases, this one uses the links already held in the fields and looks nothing
  // up.
  if constexpr (R.first == FirstFrame::ShowMeshAndBox) {
    set(Mesh.get(), true, "Mesh");
    set(box.get(), true, "box");
  }
  if constexpr (R.first == FirstFrame::EnableAnim) set(anim.get(), true, "anim");
  if constexpr (R.first == FirstFrame::TakeLightOff) {
    // The light starts switched off, the same state in which the light branch of MuzzleFlashCR
    // leaves it.
    light = Handle<Light>(get<Light>());
    set(light.get(), false, "light (a Light on its own object)");
  }
}

template <const ReactionRow& R>
void HitReaction<R>::OnHit(const RaycastHit& h, ActionBullet& bullet) {
  // Returning here skips the sound and BaseOnHit as well as the reaction, so the base handler does
  // not learn of the hit.
  if constexpr (R.reaction == Reaction::Swallow) return;
  if constexpr (R.sound) PlayHitSound(h.point);
  BaseOnHit(h, bullet);
  react();
}

// The row's flags decide which of the two steps exist; a row with neither flag makes this call do
// nothing.
template <const ReactionRow& R>
void HitReaction<R>::switch_objects() {
  // Where a reaction both activates and deactivates, it activates first.
  if constexpr (has(kEnableNext)) set(enableNext.get(), true, "enableNext");
  if constexpr (has(kDisblethis)) set(disblethis.get(), false, "disblethis");
}

// A reaction not named in these branches falls through and adds nothing to what OnHit has already
// done.
template <const ReactionRow& R>
void HitReaction<R>::react() {
  if constexpr (R.reaction == Reaction::HideMeshBox || R.reaction == Reaction::HideMeshTag ||
                R.reaction == Reaction::LaterHideEnable) {
    start_routine(rMesh());
  } else if constexpr (R.reaction == Reaction::LaterHideAndSwitch) {
    // The two routines run side by side, so both delays count from the hit. With wait 1 and wait2
    // 3, the mesh goes at 1 s and the objects switch at 3 s, not at 4 s.
    start_routine(rMesh());
    start_routine(rObj());
  } else if constexpr (R.reaction == Reaction::FreezeAnim || R.reaction == Reaction::BlinkLight) {
    start_routine(MuzzleFlashCR());
  } else if constexpr (R.reaction == Reaction::SwapMaterial) {
    // The checks run in order, so one hit reports at most one of the two problems, and front() is
    // reached only with a non-empty list.
    if (!rend)
      missing("rend");
    else if (materiall.empty())
      missing("materiall (no material in the list)");
    else
      rend->material = materiall.front();
    // Runs even when the material swap above was skipped.
    switch_objects();
  } else if constexpr (R.reaction == Reaction::SwitchObjects || R.reaction == Reaction::DisableObject) {
    switch_objects();
  }
}

template <const ReactionRow& R>
Routine HitReaction<R>::rMesh() {
  if constexpr (R.reaction == Reaction::HideMeshBox) {
    set(Mesh.get(), false, "Mesh");
    set(box.get(), false, "box");
    // The handles are asked again after the wait, because a raw pointer kept across it could
    // outlive its component.
    co_await seconds(R.wait);
    set(Mesh.get(), true, "Mesh");
    set(box.get(), true, "box");
  } else if constexpr (R.reaction == Reaction::HideMeshTag) {
    set(Mesh.get(), false, "Mesh");
    set(mytag.get(), false, "mytag");
    co_await seconds(R.wait);
    set(Mesh.get(), true, "Mesh");
    set(mytag.get(), true, "mytag");
  } else if constexpr (R.reaction == Reaction::LaterHideEnable) {
    // Here the wait comes first: the mesh and box stay as they are until it ends, and this routine
    // does not bring them back.
    co_await seconds(R.wait);
    set(Mesh.get(), false, "Mesh");
    set(box.get(), false, "box");
    set(enablethis.get(), true, "enablethis");
  } else if constexpr (R.reaction == Reaction::LaterHideAndSwitch) {
    co_await seconds(R.wait);
    set(Mesh.get(), false, "Mesh");
    set(Boxc.get(), false, "Boxc");
    set(Boxc2.get(), false, "Boxc2");
  }
}

template <const ReactionRow& R>
Routine HitReaction<R>::rObj() {
  co_await seconds(R.wait2);
  switch_objects();
}

// Serves two reactions with opposite order: FreezeAnim turns the animation off and then on again,
// while the other branch turns the light on and then off.
template <const ReactionRow& R>
Routine HitReaction<R>::MuzzleFlashCR() {
  if constexpr (R.reaction == Reaction::FreezeAnim) {
    set(anim.get(), false, "anim");
    co_await seconds(R.wait);
    set(anim.get(), true, "anim");
  } else {
    set(light.get(), true, "light");
    co_await seconds(R.wait);
    set(light.get(), false, "light");
  }
}

// One line per class: its name and its row.
SG_FAMILY_COMPONENT(Hit_Dc, HitReaction, Hit_Dc_row);
SG_FAMILY_COMPONENT(Hit_Dc_tag, HitReaction, Hit_Dc_tag_row);
SG_FAMILY_COMPONENT(Hit_DcDistance, HitReaction, Hit_DcDistance_row);
SG_FAMILY_COMPONENT(Hit_DcDistanceTime, HitReaction, Hit_DcDistanceTime_row);
SG_FAMILY_COMPONENT(Hit_DsabObj, HitReaction, Hit_DsabObj_row);
SG_FAMILY_COMPONENT(Hit_DsabObj1, HitReaction, Hit_DsabObj1_row);
SG_FAMILY_COMPONENT(Hit_DsabObjtime, HitReaction, Hit_DsabObjtime_row);
SG_FAMILY_COMPONENT(Hit_Normal, HitReaction, Hit_Normal_row);
SG_FAMILY_COMPONENT(Hit_Normal1, HitReaction, Hit_Normal1_row);
SG_FAMILY_COMPONENT(DisableAnim, HitReaction, DisableAnim_row);
SG_FAMILY_COMPONENT(DisableComponent_OnHit, HitReaction, DisableComponent_OnHit_row);

}  // namespace sg
