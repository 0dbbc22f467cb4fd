#include "enemies/movers.hpp"

#include <cmath>

#include "platform/base/math.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// What a mover lacks is logged once per component, whatever it lacks; it stands still meanwhile.
constexpr const char* kLacks = "lacks";

/// Advances a leg's progress by `step`; a step that is not a number (a leg of no length at time
/// scale 0) ends the leg.
float advance(float i, float step) {
  // With a leg time of 0 the rate is infinite, and a delta_time of 0 turns the step into 0 times
  // infinity, which is not a number. Returning 1 makes this step land on the end and finishes the
  // caller's loop.
  float next = i + step;
  return std::isnan(next) ? 1.0f : next;
}

/// Clamps as the scene's authors expect when the range is empty (`lo` > `hi`): `lo` wins below, `hi` above.
float clamp_loose(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// ---- Random_direction2

void Random_direction2::on_first_frame() {
  Random& r = game().random();
  float a = r.range(-1.0f, 1.0f);
  float b = r.range(-1.0f, 1.0f);
  Vec3 d{a, 0, b};
  float len = d.length();
  // Scaling to length 1 keeps the speed the same for every draw: (0.3, 0, 0.4) has length 0.5 and
  // becomes (0.6, 0, 0.8). A draw too close to zero to divide by leaves the object standing.
  direction = len < 0.00001f ? Vec3::zero() : d * (1 / len);
}

void Random_direction2::on_frame() {
  Transform& t = transform();
  t.set_position(t.position() + direction * SPEED * game().time().delta_time);
}

SG_COMPONENT(Random_direction2);

// ---- moveTo

void moveTo::on_first_frame() {
  transform().set_local_position(move_towards(pointA, pointB, ping_pong(game().time().time * speed, 1)));
}

SG_COMPONENT(moveTo);

// ---- Lerppoint, Lerppoint2

template <ClassName N>
[[gnu::used]] bool LerpMover<N>::ends(Vec3& a, Vec3& b) {
  if constexpr (R.transforms) {
    if (!startPos || !endPos) {
      warn_once(kLacks, std::string(startPos ? "endPos" : "startPos") + " is not set: it stays where it is");
      return false;
    }
    a = startPos->transform().position();
    b = endPos->transform().position();
  } else {
    a = startPos;
    b = endPos;
  }
  return true;
}

template <ClassName N>
[[gnu::used]] void LerpMover<N>::on_first_frame() {
  startTime = game().time().time;
  Vec3 a, b;
  if (ends(a, b)) totalDistance = distance(a, b);
  if (repeatable) start_routine(legs());
}

template <ClassName N>
[[gnu::used]] void LerpMover<N>::on_frame() {
  if (repeatable) return;
  Vec3 a, b;
  if (!ends(a, b)) return;
  if (!(totalDistance > 0)) {
    // No way to go: it stands on the end (which is the start).
    warn_once(kLacks, "startPos and endPos are the same point: it stands there");
    transform().set_position(b);
    return;
  }
  float i = static_cast<float>((game().time().time - startTime) * speed / totalDistance);
  transform().set_position(lerp(a, b, clamp01(i)));
}

template <ClassName N>
[[gnu::used]] Routine LerpMover<N>::legs() {
  while (repeatable) {
    Vec3 a, b;
    if (!ends(a, b)) co_return;
    co_await RepeatLerp(a, b, duration);
    if (!ends(a, b)) co_return;
    co_await RepeatLerp(b, a, duration);
  }
}

template <ClassName N>
[[gnu::used]] Routine LerpMover<N>::RepeatLerp(Vec3 a, Vec3 b, float time) {
  float i = 0;
  const float rate = (1 / time) * speed;
  while (i < 1) {
    i = advance(i, game().time().delta_time * rate);
    transform().set_position(lerp(a, b, clamp01(i)));
    co_await next_frame();
  }
}

SG_FAMILY(LerpMover, kLerpMovers);

// ---- Lerp_Time_Target

void Lerp_Time_Target::on_frame() {
  SceneObject* t = target.get();
  if (!t) {
    warn_once(kLacks, "target is not set: it keeps its rotation");
    return;
  }
  const Game& g = game();
  if (g.time().time > nextActionTime) {
    nextActionTime += period;
    Quat look;
    if (look_from_to(Vec3::zero(), t->transform().position(), look)) targetRotation = look;
    rotating = true;
    rotationTime = 0;
  } else if (!rotating) {
    return;
  }
  rotationTime += g.time().delta_time * speed;
  transform().set_rotation(nlerp_clamped(transform().rotation(), targetRotation, rotationTime));
  if (rotationTime > 1) rotating = false;
}

SG_COMPONENT(Lerp_Time_Target);

// ---- Floating_

void Floating_::on_first_frame() { start_routine(floats()); }

Routine Floating_::floats() {
  Transform& t = transform();
  // Both ends are fixed here, so repeated legs do not add up rounding errors. The routines hold t
  // by reference across waits, so the transform must outlive them.
  const Vec3 a = t.position();
  const Vec3 b = a + Vec3{0, amount, 0};
  for (;;) {
    co_await MoveObject(t, a, b, speed);
    co_await MoveObject(t, b, a, speed);
  }
}

Routine Floating_::MoveObject(Transform& t, Vec3 a, Vec3 b, float time) {
  float i = 0;
  const float rate = 1 / time;
  while (i < 1) {
    i = advance(i, game().time().delta_time * rate);
    t.set_position(lerp(a, b, clamp01(i)));
    co_await next_frame();
  }
}

SG_COMPONENT(Floating_);

// ---- Waypoint_

void Waypoint_::on_frame() {
  Image* image = img.get();
  SceneObject* t = target.get();
  Camera* cam = main_camera(game());
  if (!image || !t || !cam) {
    warn_once(kLacks, std::string(!image ? "img is not set"
                                  : !t   ? "target is not set"
                                         : "there is no main camera") +
                          ": the marker stays where it is");
    return;
  }
  const Screen& screen = screen_of(game());
  // With shape markers the marker is a ring with a cross as well as a colour.
  if (screen.shape_markers != shaped_) {
    shaped_ = screen.shape_markers;
    if (shaped_) plain_sprite_ = image->sprite;
    image->sprite = shaped_ ? assets_of(game()).ref<Texture>("builtin:crosshair") : plain_sprite_;
  }
  const ViewRect rect = image->screen_rect();
  const float w = rect.width / 2, h = rect.height / 2;
  const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
  const Vec3 goal = t->transform().position();
  Vec3 p = cam->world_to_screen(goal + offset);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (dot(goal - transform().position(), transform().forward()) < 0)
    p.x = p.x < static_cast<float>(screen.width / 2) ? W - w : w;
  p.x = clamp_loose(p.x, w, W - w);
  p.y = clamp_loose(p.y, h, H - h);
  // Move the image so that its pivot lands on p, whatever its anchors (its fields count pixels of the
  // UI's reference screen).
  const float k = screen.ui_scale();
  const Vec2 d{(p.x - (rect.x + image->pivot.x * rect.width)) / k,
               (p.y - (rect.y + image->pivot.y * rect.height)) / k};
  auto shift = [](float& position, float& lo, float& hi, bool fixed, float by) {
    if (fixed)
      position += by;
    else
      lo += by, hi += by;
  };
  shift(image->position.x, image->offset_min.x, image->offset_max.x,
        image->anchor_min.x == image->anchor_max.x, d.x);
  shift(image->position.y, image->offset_min.y, image->offset_max.y,
        image->anchor_min.y == image->anchor_max.y, d.y);
}

SG_COMPONENT(Waypoint_);

}  // namespace sg
