// The 2D point query for screen sprites: box and circle shapes in screen pixels.
#include "platform/physics/physics2d.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/runtime/game.hpp"

namespace sg {

Physics2D& physics2d_of(Game& game) {
  if (Physics2D* p = game.service<Physics2D>()) return *p;
  return game.set_service(std::make_shared<Physics2D>());
}

void Physics2D::add(Collider2D& c) {
  if (std::find(colliders_.begin(), colliders_.end(), &c) != colliders_.end()) return;
  c.order_ = next_order_++;
  colliders_.push_back(&c);
}

void Physics2D::remove(Collider2D& c) { std::erase(colliders_, &c); }

std::vector<Collider2D*> Physics2D::overlap_point_all(Vec2 p) const {
  std::vector<Collider2D*> out;
  for (Collider2D* c : colliders_)
    if (c->overlaps_point(p)) out.push_back(c);
  // Topmost first: the higher sorting order, then the one that joined (and so is drawn) last.
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) {
    return a->sorting_order != b->sorting_order ? a->sorting_order > b->sorting_order : a->order_ > b->order_;
  });
  return out;
}

Collider2D* Physics2D::overlap_point(Vec2 p) const {
  Collider2D* best = nullptr;
  for (Collider2D* c : colliders_) {
    if (!c->overlaps_point(p)) continue;
    if (!best || c->sorting_order > best->sorting_order ||
        (c->sorting_order == best->sorting_order && c->order_ > best->order_))
      best = c;
  }
  return best;
}

Collider2D::~Collider2D() {
  if (Physics2D* p = game().service<Physics2D>()) p->remove(*this);
}
void Collider2D::on_enabled() { physics2d_of(game()).add(*this); }
void Collider2D::on_disabled() { physics2d_of(game()).remove(*this); }

namespace {
/// The point in the shape's own frame (pixels, unscaled), from the object's screen pose.
Vec2 local_point(const Collider2D& c, Vec2 p) {
  Vec3 l = c.transform().inverse_transform_point({p.x, p.y, c.transform().position().z});
  return Vec2{l.x, l.y} - c.offset;
}
}  // namespace

bool BoxCollider2D::overlaps_point(Vec2 p) const {
  Vec2 l = local_point(*this, p);
  return std::fabs(l.x) <= std::fabs(size.x) * 0.5f && std::fabs(l.y) <= std::fabs(size.y) * 0.5f;
}
void BoxCollider2D::on_created() {
  if (!(size.x > 0) || !(size.y > 0))
    game().log().log(
        fmt::format("BoxCollider2D on \"{}\": size ({}, {}) must be positive; using its absolute value",
                    object().path(), size.x, size.y));
}
void BoxCollider2D::describe(ClassBuilder<BoxCollider2D>& c) {
  c.field<Vec2>("offset", &BoxCollider2D::offset).field<int>("sorting_order", &BoxCollider2D::sorting_order);
}

bool CircleCollider2D::overlaps_point(Vec2 p) const {
  // Circles stay round: the radius scales with the larger of the object's X and Y scales.
  Vec3 s = transform().lossy_scale();
  float r = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y));
  Vec3 c3 = transform().transform_point({offset.x, offset.y, 0});
  Vec2 d = p - Vec2{c3.x, c3.y};
  return d.x * d.x + d.y * d.y <= r * r;
}
void CircleCollider2D::on_created() {
  if (!(radius > 0))
    game().log().log(
        fmt::format("CircleCollider2D on \"{}\": radius {} must be positive; using its absolute value",
                    object().path(), radius));
}
void CircleCollider2D::describe(ClassBuilder<CircleCollider2D>& c) {
  c.field<Vec2>("offset", &CircleCollider2D::offset)
      .field<int>("sorting_order", &CircleCollider2D::sorting_order);
}

SG_COMPONENT(BoxCollider2D);
SG_COMPONENT(CircleCollider2D);

}  // namespace sg
