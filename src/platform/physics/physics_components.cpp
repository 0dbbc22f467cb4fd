// Scene-data names of the physics components (kept in the game's object library so none is dropped
// by the linker).
#include "platform/physics/physics.hpp"

namespace sg {
SG_COMPONENT(BoxCollider);
SG_COMPONENT(SphereCollider);
SG_COMPONENT(CapsuleCollider);
SG_COMPONENT(MeshCollider);
SG_COMPONENT(RigidBody);
SG_COMPONENT(CharacterController);
SG_COMPONENT(BoxCollider2D);
SG_COMPONENT(CircleCollider2D);
}  // namespace sg
