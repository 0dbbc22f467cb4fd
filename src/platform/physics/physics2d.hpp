// 2D point queries for screen sprites: box and circle shapes in screen pixels, and the query that
// picks the topmost one under a point.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/fwd.hpp"

namespace sg {

/// The base of the 2D colliders: shapes in screen pixels at the object's position (x, y), picked by
/// `Physics2D::overlap_point`. A higher `sorting_order` lies on top.
class Collider2D : public Component {
 public:
  Vec2 offset;
  int sorting_order = 0;
  bool is_trigger = false;

  ~Collider2D() override;
  /// Whether the screen point lies inside the shape.
  virtual bool overlaps_point(Vec2 p) const = 0;
  void on_enabled();
  void on_disabled();

 private:
  friend class Physics2D;
  uint64_t order_ = 0;  // registration order: the later one is drawn last, so it is on top on ties
};

class BoxCollider2D : public Collider2D {
 public:
  SG_FIELDS_BEGIN(BoxCollider2D);
  SG_FIELD(Vec2, size){1, 1};
  SG_FIELDS_END();
  bool overlaps_point(Vec2 p) const override;
  void on_created();
  static void describe(ClassBuilder<BoxCollider2D>& c);
};

class CircleCollider2D : public Collider2D {
 public:
  SG_FIELDS_BEGIN(CircleCollider2D);
  SG_FIELD(float, radius) = 0.5f;
  SG_FIELDS_END();
  bool overlaps_point(Vec2 p) const override;
  void on_created();
  static void describe(ClassBuilder<CircleCollider2D>& c);
};

/// The 2D point query of one game (a service installed on first use).
class Physics2D {
 public:
  /// The topmost enabled 2D collider at a screen point, or null.
  Collider2D* overlap_point(Vec2 p) const;
  /// Every enabled 2D collider at a screen point, topmost first.
  std::vector<Collider2D*> overlap_point_all(Vec2 p) const;

  void add(Collider2D& c);
  void remove(Collider2D& c);

 private:
  std::vector<Collider2D*> colliders_;
  uint64_t next_order_ = 0;
};

/// The game's 2D point query, installed on first use.
Physics2D& physics2d_of(Game& game);

}  // namespace sg
