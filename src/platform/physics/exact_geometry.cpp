// A collider's place and world bounds, from the exact geometry of its shape.
#include "platform/physics/exact_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "platform/physics/colliders.hpp"

namespace sg {

using namespace exact;

// Computes world bounds in double from the object's current transform, not from the pose last
// given to Bullet. Boxes and mesh boxes sum |R[i][k]| times each half size along world axis i.
// world_center and world_rotation supply the pose, except that a mesh starts from the object's
// position.
Bounds Collider::bounds() const {
  Vec3 s = transform().lossy_scale();
  DRot R(world_rotation());
  D3 c = d3(world_center());
  D3 ext;
  if (kind_ == Kind::Mesh) {
    auto* data = static_cast<MeshData*>(static_cast<const MeshCollider&>(*this).bullet_mesh_.get());
    if (!data) return {f3(c), f3(c)};
    // The mesh's own box, turned and scaled into the world.
    Bounds lb = data->local_bounds;
    D3 lc = d3(scale(lb.center(), s)), le = d3(scale(lb.extents(), abs3(s)));
    c = d3(transform().position()) + R.apply(lc);
    for (int i = 0; i < 3; ++i) {
      double e = 0;
      for (int k = 0; k < 3; ++k) e += std::fabs(R.m[i][k]) * le[k];
      (i == 0 ? ext.x : i == 1 ? ext.y : ext.z) = e;
    }
  } else {
    Geometry g = geometry(*this, s);
    for (int i = 0; i < 3; ++i) {
      double e = 0;
      if (g.kind == Kind::Box) {
        for (int k = 0; k < 3; ++k) e += std::fabs(R.m[i][k]) * g.half[k];
      } else {
        // A sphere has half_seg 0, leaving its radius. A capsule with radius 0.5 and half_seg 0.5,
        // tilted 60 degrees from Y, reaches 0.5 + 0.5 * 0.5 = 0.75 along Y.
        e = g.radius + std::fabs(R.m[i][g.axis]) * g.half_seg;
      }
      (i == 0 ? ext.x : i == 1 ? ext.y : ext.z) = e;
    }
  }
  return {f3(c - ext), f3(c + ext)};
}

bool Bounds::contains(Vec3 p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}
Vec3 Bounds::closest_point(Vec3 p) const {
  return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}

Vec3 Collider::world_center() const {
  // The offset is scaled but not rotated, so turning the object does not shift the capsule.
  if (controller_) return transform().position() + scale(center, transform().lossy_scale());
  return transform().transform_point(center);
}
Quat Collider::world_rotation() const { return controller_ ? Quat::identity() : transform().rotation(); }

}  // namespace sg
