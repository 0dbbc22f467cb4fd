/*
 * Turns the primary pointer's state into press, drag and release calls on scene objects. A press
 * asks the UI first and then the picker, and the object found is kept in pressed_. Later moves and
 * the release go to that object wherever the pointer is, until the release clears it. Picking goes
 * through the physics world when the game has one and through renderer bounds otherwise; both need
 * a main camera.
 */
#include "platform/presentation/pointer.hpp"

#include <cmath>

#include "platform/physics/physics.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

PointerEvents::PointerEvents(Game& game) : game_(game), picker_(&PointerEvents::pick_default) {}

PointerEvents& pointer_events_of(Game& game) { return game.system_service<PointerEvents>(); }

SceneObject* PointerEvents::pick_default(Game& game, Vec2 screen) {
  Physics* physics = game.service<Physics>();
  if (!physics) return pick_by_bounds(game, screen);
  // With a physics world, what can be pressed is what has a collider (triggers included), as seen
  // through the main camera on the layers it draws.
  Camera* cam = main_camera(game);
  if (!cam) return nullptr;
  Vec3 origin, dir;
  cam->screen_ray(screen, origin, dir);
  QueryOptions q;
  q.layer_mask = static_cast<uint32_t>(cam->culling_mask);
  q.hit_triggers = true;
  auto hit = physics->raycast(origin, dir, cam->far_clip - cam->near_clip, q);
  return hit && hit->transform ? &hit->transform->object() : nullptr;
}

SceneObject* PointerEvents::pick_by_bounds(Game& game, Vec2 screen) {
  Camera* cam = main_camera(game);
  if (!cam) return nullptr;
  float t = std::tan(cam->field_of_view * kDeg2Rad * 0.5f);
  // Pixels covered by one world unit at depth 1. With a 90 degree field of view t is 1, so a view
  // 600 pixels high gives 300, and a radius of 1 at depth 10 spans 30 pixels.
  float px_per_unit_at_1 = cam->pixel_rect().height * 0.5f / (t > 0 ? t : 1.0f);
  SceneObject* best = nullptr;
  float best_depth = 0;
  auto consider = [&](SceneObject& o, Vec3 center, float radius) {
    Vec3 s = cam->world_to_screen(center);
    // Drops centres at or before the near plane ahead of the division by depth.
    if (s.z <= cam->near_clip) return;
    float r_px = radius * px_per_unit_at_1 / s.z;
    if ((Vec2{s.x, s.y} - screen).length() > r_px) return;
    if (!best || s.z < best_depth) best = &o, best_depth = s.z;
  };
  Presentation& pres = presentation_of(game);
  for (MeshRenderer* r : pres.mesh_renderers()) {
    if (!r->active_and_enabled() || !r->mesh) continue;
    Vec3 c;
    float radius;
    r->world_bounds(c, radius);
    consider(r->object(), c, radius);
  }
  for (SpriteRenderer* s : pres.sprite_renderers()) {
    if (!s->active_and_enabled() || !s->sprite) continue;
    Vec2 size = s->world_size();
    Vec3 sc = s->transform().lossy_scale();
    // The circle reaches the sprite's corners: 6 by 8 units gives a radius of 5, so points just
    // beside the picture count as well.
    consider(s->object(), s->transform().position(), 0.5f * Vec2{size.x * sc.x, size.y * sc.y}.length());
  }
  return best;
}

template <class F>
void PointerEvents::deliver(SceneObject& o, F&& f) {
  // A snapshot: a handler may add components to its object.
  std::vector<Handle<Component>> targets;
  for (auto& c : o.components())
    if (dynamic_cast<PointerHandler*>(c.get())) targets.emplace_back(c.get());
  // Each handle is resolved again right before its call, so a component that an earlier handler
  // destroyed or disabled is skipped.
  for (auto& h : targets)
    if (Component* c = h.get(); c && c->active_and_enabled()) f(*dynamic_cast<PointerHandler*>(c));
}

void PointerEvents::input_received() {
  PrimaryPointer p = primary_pointer(game_.input());
  // Reads last_pos_ when called, so a move or release must build its event before last_pos_
  // changes, or its delta would be zero.
  auto event = [&] { return PointerEvent{p.position, p.position - last_pos_, press_pos_, p.finger}; };
  if (p.down && !pressed_) {
    UiSystem* ui = game_.service<UiSystem>();
    SceneObject* o = ui && ui->hit_test(p.position) ? nullptr : picker_(game_, p.position);
    if (o) {
      pressed_ = o, press_pos_ = last_pos_ = p.position;
      deliver(*o, [&](PointerHandler& h) { h.on_pointer_down(event()); });
    }
  } else if (SceneObject* o = pressed_.get(); o && !p.up && p.position != last_pos_) {
    PointerEvent e = event();
    last_pos_ = p.position;
    deliver(*o, [&](PointerHandler& h) { h.on_pointer_drag(e); });
  }
  // Not an else branch: a press and release arriving in the same update deliver both calls. A
  // release that also moved sends no drag; its delta carries the movement.
  if (SceneObject* o = pressed_.get(); o && p.up) {
    PointerEvent e = event();
    bool over = picker_(game_, p.position) == o;
    pressed_.reset();
    deliver(*o, [&](PointerHandler& h) { h.on_pointer_up(e, over); });
  }
}

}  // namespace sg
