/*
 * Puts a scene back in order by clearing objects found by tag and by stopping a rigid body
 * whenever its component is enabled. The tag clearer's row fixes at compile time whom it reaches
 * and whether they are destroyed or deactivated.
 */
#include "toolkit/scene_resets.hpp"

#include <string>
#include <vector>

#include "platform/physics/rigid_body.hpp"
#include "platform/runtime/game.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {

template <ClassName N>
[[gnu::used]] void TagClearer<N>::clear() {
  Game& g = game();
  const Name tag(R.tag);
  // Objects are gathered first and changed afterwards, so the walk over the tag is finished before
  // any of them is destroyed or deactivated.
  std::vector<SceneObject*> reached;
  if constexpr (R.reach == ClearReach::SelfIfAny) {
    if (g.any_with_tag(tag)) reached.push_back(&object());
  } else {
    g.each_with_tag(tag, [&](SceneObject& o) {
      reached.push_back(&o);
      // True carries the walk on; any other reach stops after the first object.
      return R.reach == ClearReach::Every;
    });
  }
  for (SceneObject* o : reached) {
    tell_toolkit(*this, [&] {
      return std::string(R.destroy ? "destroyed '" : "deactivated '") + o->path() + "' (tag \"" + R.tag +
             "\")";
    });
    if constexpr (R.destroy)
      g.destroy(*o);
    else
      o->set_active(false);
  }
}

SG_FAMILY(TagClearer, kTagClearers);

void reserRig::on_created() { rb = Handle<RigidBody>(get<RigidBody>()); }

void reserRig::on_enabled() {
  RigidBody* body = rb.get();
  if (!body) {
    warn_once("rb", "rb: its object has no RigidBody; nothing is stopped");
    return;
  }
  body->set_velocity({});
  body->set_angular_velocity({});
}

SG_COMPONENT(reserRig);

}  // namespace sg
