#include "platform/presentation/camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Guards the division by depth for points in the camera's own plane (units).
constexpr float kMinDepth = 1e-5f;

/// The game's enabled cameras; each joins when enabled and leaves when disabled.
struct EnabledCameras {
  std::vector<Camera*> list;
};
}  // namespace

Screen& screen_of(Game& game) {
  if (auto* s = game.service<Screen>()) return *s;
  return game.set_service(std::make_shared<Screen>());
}

void Camera::on_enabled() {
  auto& list = game().shared<EnabledCameras>().list;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void Camera::on_disabled() { std::erase(game().shared<EnabledCameras>().list, this); }

ViewRect Camera::pixel_rect() const {
  const Screen& s = screen_of(game());
  auto w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  return {viewport.x * w, viewport.y * h, viewport.width * w, viewport.height * h};
}

namespace {
/// Half extents of the view at depth 1: tan(fov / 2) × aspect across, tan(fov / 2) up.
Vec2 half_extents(const Camera& c, const ViewRect& r) {
  float t = std::tan(c.field_of_view * kDeg2Rad * 0.5f);
  float aspect = r.height > 0 ? r.width / r.height : 1.0f;
  return {t * aspect, t};
}
}  // namespace

Vec3 Camera::screen_to_world(Vec3 p) const {
  ViewRect r = pixel_rect();
  Vec2 e = half_extents(*this, r);
  float nx = r.width > 0 ? (p.x - r.x) / r.width * 2 - 1 : 0;
  float ny = r.height > 0 ? (p.y - r.y) / r.height * 2 - 1 : 0;
  Vec3 local{nx * e.x * p.z, ny * e.y * p.z, p.z};
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Vec3 Camera::world_to_viewport(Vec3 world) const {
  const Transform& t = transform();
  Vec3 local = t.rotation().conjugate() * (world - t.position());
  Vec2 e = half_extents(*this, pixel_rect());
  float z = std::fabs(local.z) < kMinDepth ? (local.z < 0 ? -kMinDepth : kMinDepth) : local.z;
  return {(local.x / (z * e.x) + 1) * 0.5f, (local.y / (z * e.y) + 1) * 0.5f, local.z};
}

Vec3 Camera::world_to_screen(Vec3 world) const {
  Vec3 v = world_to_viewport(world);
  ViewRect r = pixel_rect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

void Camera::screen_ray(Vec2 pixel, Vec3& origin, Vec3& direction) const {
  origin = screen_to_world({pixel.x, pixel.y, near_clip});
  direction = (origin - transform().position()).normalized();
  if (direction.sqr_length() == 0) direction = transform().forward();
}

Mat4 Camera::view_matrix() const {
  const Transform& t = transform();
  return Mat4::trs(t.position(), t.rotation(), Vec3::one()).inverse();
}

Mat4 Camera::projection_matrix() const {
  ViewRect r = pixel_rect();
  return Mat4::perspective(field_of_view, r.height > 0 ? r.width / r.height : 1.0f, near_clip, far_clip);
}

ViewVolume Camera::view_volume() const {
  const Transform& t = transform();
  Vec2 e = half_extents(*this, pixel_rect());
  // The distance from a centre to a side plane grows by sqrt(1 + e²) per unit of slope.
  return {t.position(),
          t.rotation().conjugate(),
          e,
          {std::sqrt(1 + e.x * e.x), std::sqrt(1 + e.y * e.y)},
          near_clip,
          far_clip};
}

Camera* main_camera(Game& game) {
  const auto& list = cameras(game);
  for (Camera* c : list)
    if (c->object().compare_tag("MainCamera")) return c;
  return list.empty() ? nullptr : list.front();
}

const std::vector<Camera*>& cameras(Game& game) {
  auto& list = game.shared<EnabledCameras>().list;
  // Depth may change at any time; a handful of cameras sorts in no time. Mostly they are in order
  // already, and then the frame asks for no sorting room.
  auto by_depth = [](const Camera* a, const Camera* b) { return a->depth < b->depth; };
  if (!std::is_sorted(list.begin(), list.end(), by_depth))
    std::stable_sort(list.begin(), list.end(), by_depth);
  return list;
}

SG_COMPONENT(Camera);

}  // namespace sg
