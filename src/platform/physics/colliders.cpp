// The collider components: configuration checks, joining and leaving the world, and reloading a
// mesh collider's mesh.
#include "platform/physics/colliders.hpp"

#include <fmt/format.h>

#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Fields every collider kind shares (declared for each class so scene data names them alike).
template <class T>
void describe_collider(ClassBuilder<T>& c) {
  c.template field<Vec3>("center", &T::center).template field<bool>("is_trigger", &T::is_trigger);
}
}  // namespace

Collider::~Collider() {
  // Normally gone already (on_disabled); this covers a game freeing its objects without moments.
  if (!registered_) return;
  // The service is tested for null, since a destructor may run when the game has no Physics left
  // to leave.
  if (Physics* p = game().service<Physics>()) p->remove_collider(*this);
}

Physics& Collider::physics() const { return physics_of(game()); }

void Collider::on_enabled() {
  // Without a Bullet mesh there is no shape to add, so the component is enabled but stays
  // unregistered.
  if (kind_ == Kind::Mesh && !static_cast<MeshCollider*>(this)->bullet_mesh_) return;  // logged in on_created
  physics().add_collider(*this);
}
void Collider::on_disabled() {
  // The guard lets on_destroyed call this too, and covers colliders that never joined, such as a
  // mesh that failed to load.
  if (registered_) physics().remove_collider(*this);
}
void Collider::on_destroyed() { on_disabled(); }

void Collider::refresh() {
  if (kind_ == Kind::Mesh) {
    auto& m = static_cast<MeshCollider&>(*this);
    // Only a changed name triggers a load. load() records the name even when it fails, so
    // refreshing with the same bad name does not log it again.
    if (m.mesh != m.loaded_) m.load();
  }
  if (!registered_) return;
  physics().remove_collider(*this);
  // Goes through on_enabled rather than add_collider, so a collider whose new mesh failed stays
  // out.
  on_enabled();
}

void Collider::warn(const std::string& what) const { game().log().log(what); }

void BoxCollider::on_created() {
  // Only warns; the field keeps its value, and geometry() takes the absolute value and applies the
  // minimum when it is read.
  if (size.x <= 0 || size.y <= 0 || size.z <= 0)
    warn(fmt::format("{}: size ({}, {}, {}) must be positive; using its absolute value (at least 0.0001)",
                     where(*this, "BoxCollider"), size.x, size.y, size.z));
}
void BoxCollider::describe(ClassBuilder<BoxCollider>& c) { describe_collider(c); }

void SphereCollider::on_created() {
  // Written as a negated comparison so that NaN is reported too.
  if (!(radius > 0))
    warn(fmt::format("{}: radius {} must be positive; using its absolute value (at least 0.0001)",
                     where(*this, "SphereCollider"), radius));
}
void SphereCollider::describe(ClassBuilder<SphereCollider>& c) { describe_collider(c); }

void CapsuleCollider::on_created() {
  if (!(radius > 0) || !(height > 0))
    warn(fmt::format("{}: radius {} and height {} must be positive; using their absolute values",
                     where(*this, "CapsuleCollider"), radius, height));
  if (direction < 0 || direction > 2) {
    warn(fmt::format("{}: direction {} is not 0 (X), 1 (Y) or 2 (Z); using 1",
                     where(*this, "CapsuleCollider"), direction));
    // Unlike radius and height, the bad value is replaced in the field itself.
    direction = 1;
  }
}
void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& c) { describe_collider(c); }

void MeshCollider::on_created() { load(); }

void MeshCollider::load() {
  loaded_ = mesh;
  // Both are dropped first, so a failed load leaves no old mesh behind for on_enabled to register.
  triangles_.reset();
  bullet_mesh_.reset();
  std::string error;
  auto data = physics().load_mesh(mesh.name, error);
  if (!data) {
    warn(fmt::format("{}: {}; the collider is left out of the world", where(*this, "MeshCollider"), error));
    return;
  }
  triangles_ = data;
  // The lookup cannot miss, as load_mesh succeeds only with this name in the cache. The untyped
  // pointer holds a MeshData, which Collider::bounds casts back.
  bullet_mesh_ = physics().world().meshes.find(mesh.name)->second;
}
void MeshCollider::describe(ClassBuilder<MeshCollider>& c) { describe_collider(c); }

SG_COMPONENT(BoxCollider);
SG_COMPONENT(SphereCollider);
SG_COMPONENT(CapsuleCollider);
SG_COMPONENT(MeshCollider);

}  // namespace sg
