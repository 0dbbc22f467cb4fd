/*
 * Plays out a table row when a bullet hits. OnHit does the sound and base handling, then switches
 * targets through `apply`, either directly or inside a routine when the row waits. `apply` visits
 * the targets in one fixed order and passes each to `toggle`, where an unset one is logged and the
 * rest still go on.
 */
#include "actioncam/hit_reactions.hpp"

#include <string>
#include <type_traits>

#include "platform/runtime/game.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void HitReaction<N>::describe(ClassBuilder<HitReaction>& c) {
  if constexpr (R.hit_action) c.action("hit", &HitReaction::hit);
}

template <ClassName N>
[[gnu::used]] void HitReaction<N>::missing(const char* field) {
  warn_once(field, std::string(field) + " is not set; that step is skipped");
}

// Objects and components are switched by different calls, so the target's type picks the branch at
// compile time.
template <ClassName N>
template <class T>
[[gnu::used]] void HitReaction<N>::toggle(T* target, bool on, const char* field) {
  if (!target)
    missing(field);
  else if constexpr (std::is_same_v<T, SceneObject>)
    target->set_active(on);
  else
    target->set_enabled(on);
}

template <ClassName N>
[[gnu::used]] void HitReaction<N>::swap_material() {
  if (!rend)
    missing("rend");
  else if (materiall.empty())
    missing("materiall (no material in the list)");
  else
    rend->material = materiall.front();
}

template <ClassName N>
[[gnu::used]] void HitReaction<N>::apply(Switches s, uint32_t taken) {
  // Targets the step does not name are left alone, and one named in both masks is switched on. The
  // longer name is used in the warning only when the target was to come from the reaction's own
  // object.
  auto step = [&](uint32_t target, auto* what, const char* field, const char* taken_field = nullptr) {
    if ((s.targets() & target) == 0) return;
    toggle(what, (s.on & target) != 0, taken_field && (taken & target) != 0 ? taken_field : field);
  };
  step(kMesh, Mesh.get(), "Mesh", "Mesh (a MeshRenderer on its own object)");
  step(kBox, box.get(), "box", "box (a BoxCollider on its own object)");
  step(kBoxc, Boxc.get(), "Boxc");
  step(kBoxc, Boxc2.get(), "Boxc2");
  step(kMytag, mytag.get(), "mytag");
  // Only the `on` mask is read, since the table check rejects a row that switches a material off.
  if ((s.on & kMaterial) != 0) swap_material();
  step(kEnableNext, enableNext.get(), "enableNext");
  step(kDisblethis, disblethis.get(), "disblethis");
  step(kEnablethis, enablethis.get(), "enablethis");
  step(kAnim, anim.get(), "anim");
  step(kLight, light.get(), "light", "light (a Light on its own object)");
}

template <ClassName N>
[[gnu::used]] void HitReaction<N>::OnHit(const RaycastHit& h, ActionBullet& bullet) {
  if constexpr (R.sound) PlayHitSound(h.point);
  if constexpr (R.base) BaseOnHit(h, bullet);
  // A row that waits runs its whole first sequence as a routine, so a reaction whose object is
  // leaving the scene does none of it.
  if constexpr (R.wait > 0)
    start_routine(switch_after(R.at_hit, R.wait, R.after_wait));
  else
    apply(R.at_hit);
  // Both waits count from the hit because each has its own routine: Hit_DsabObjtime switches its
  // mesh and colliders after 1 second and its objects after 2, not 3.
  if constexpr (R.wait2 > 0) start_routine(switch_after({}, R.wait2, R.after_wait2));
}

// The switches are taken by value so the suspended routine holds its own copies after OnHit has
// returned.
template <ClassName N>
[[gnu::used]] Routine HitReaction<N>::switch_after(Switches now, float wait, Switches later) {
  apply(now);
  co_await seconds(wait);
  apply(later);
}

SG_FAMILY(HitReaction, kHitReactions);

}  // namespace sg
