/*
 * Works out rotations, angle wrapping and 4x4 matrices as functions that keep no state between
 * calls. A direction to look along becomes an orthonormal right, up, forward basis, which is then
 * turned into a quaternion; blending treats q and -q as the same rotation and takes the shorter
 * way. Matrices are column-major and multiply column vectors, so the right-hand factor acts first.
 * Degenerate input such as a zero direction or a singular matrix has a fixed fallback, mostly
 * identity, rather than a division by zero.
 */
#include "platform/base/math.hpp"

namespace sg {

namespace {

// Quaternion from an orthonormal basis given as matrix columns.
Quat from_basis(Vec3 c0, Vec3 c1, Vec3 c2) {
  // The trace and diagonal select a quaternion component that is not near zero, since the others
  // are divided by it (s is four times that component). A half turn about Y has diagonal -1, 1,
  // -1: the trace is -1, the third branch gives s = 4 and y = 1.
  float m00 = c0.x, m11 = c1.y, m22 = c2.z;
  float tr = m00 + m11 + m22;
  Quat q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(c1.z - c2.y) / s, (c2.x - c0.z) / s, (c0.y - c1.x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (c1.x + c0.y) / s, (c2.x + c0.z) / s, (c1.z - c2.y) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(c1.x + c0.y) / s, 0.25f * s, (c2.y + c1.z) / s, (c2.x - c0.z) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(c2.x + c0.z) / s, (c2.y + c1.z) / s, 0.25f * s, (c0.y - c1.x) / s};
  }
  return q.normalized();
}

float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

/// Below this squared distance two points count as one (no direction to look along).
constexpr float kSamePoint = 1e-10f;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Quat Quat::euler(Vec3 deg) {
  // The rightmost factor acts first: roll, then pitch, then yaw.
  return angle_axis(deg.y, Vec3::up()) * angle_axis(deg.x, Vec3::right()) *
         angle_axis(deg.z, Vec3::forward());
}

Vec3 Quat::to_euler() const {
  // Rotation matrix entries of R = Ry * Rx * Rz.
  float r12 = 2 * (y * z - w * x);
  float r02 = 2 * (x * z + w * y);
  float r22 = 1 - 2 * (x * x + y * y);
  float r10 = 2 * (x * y + w * z);
  float r11 = 1 - 2 * (x * x + z * z);
  // Rounding can push the sine just past 1, where asin would give NaN.
  float sp = std::clamp(-r12, -1.0f, 1.0f);
  float pitch = std::asin(sp);
  float yaw, roll;
  if (std::fabs(sp) < 0.9999f) {
    yaw = std::atan2(r02, r22);
    roll = std::atan2(r10, r11);
  } else {  // Looking straight up or down: fold the roll into the yaw.
    // Near the poles r02, r22, r10 and r11 all approach zero, so the yaw comes from other entries.
    // It holds yaw minus roll at pitch 90, and yaw plus roll at -90.
    float r00 = 1 - 2 * (y * y + z * z);
    float r20 = 2 * (x * z - w * y);
    yaw = std::atan2(-r20, r00);
    roll = 0;
  }
  return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqr_length() < kEpsilon) return identity();
  Vec3 r = cross(up, f);
  // `up` is parallel to the direction (or zero), so another axis stands in, chosen not to be
  // nearly parallel to f.
  if (r.sqr_length() < kEpsilon) r = cross(std::fabs(f.y) < 0.9f ? Vec3::up() : Vec3::right(), f);
  r = r.normalized();
  Vec3 u = cross(f, r);
  return from_basis(r, u, f);
}

Quat Quat::from_to(Vec3 from, Vec3 to) {
  Vec3 a = from.normalized(), b = to.normalized();
  float d = dot(a, b);
  if (d > 1 - kEpsilon) return identity();
  // For opposite directions the cross product and 1 + d both vanish, so a half turn about some
  // perpendicular axis is used. X supplies it unless `a` itself lies along X.
  if (d < -1 + kEpsilon) {
    Vec3 axis = cross(Vec3::right(), a);
    if (axis.sqr_length() < kEpsilon) axis = cross(Vec3::up(), a);
    return angle_axis(180, axis);
  }
  Vec3 c = cross(a, b);
  // (sin, 1 + cos) normalizes to the half-angle form: for 90 degrees, length 1 and w 1 become
  // 0.707 each. A zero-length input gives d = 0 and c = 0, hence identity.
  return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float d = dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // The sine used as divisor below nears zero here, so nearly equal rotations are blended
  // linearly.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quat rotate_towards(Quat from, Quat to, float max_degrees) {
  float a = angle(from, to);
  // Avoids dividing by a zero angle. Otherwise 30 of 90 degrees gives slerp a t of 1/3.
  if (a < kEpsilon) return to;
  return slerp(from, to, std::min(1.0f, max_degrees / a));
}

Quat nlerp_clamped(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (dot(a, b) < 0) b = Quat{-b.x, -b.y, -b.z, -b.w};
  // Follows the same arc as slerp but not at an even angular speed.
  return Quat{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)}.normalized();
}

bool look_from_to(Vec3 from, Vec3 to, Quat& out) {
  Vec3 d = to - from;
  // `out` is left untouched on failure.
  if (!finite(d) || d.sqr_length() < kSamePoint) return false;
  out = Quat::look_rotation(d);
  return true;
}

float wrap_angle(float degrees) {
  // The shift by 180 moves the seam: 190 becomes 370, then 10, then -170.
  float r = std::fmod(degrees + 180.0f, 360.0f);
  if (r < 0) r += 360.0f;
  return r - 180.0f;
}

float ping_pong(double t, float length) {
  if (length <= 0 || !std::isfinite(t)) return 0;
  // Folds t into one period: with length 3, t = 4 gives 2, and t = -1 becomes 5 and gives 1.
  double r = std::fmod(t, 2.0 * length);
  if (r < 0) r += 2.0 * length;
  return static_cast<float>(length - std::fabs(r - length));
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
      r.at(rr, c) = s;
    }
  return r;
}

Vec4 Mat4::transform(Vec4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vec3 Mat4::transform_point(Vec3 p) const {
  Vec4 r = transform({p.x, p.y, p.z, 1});
  // A w near zero has no finite point, so the coordinates are left undivided.
  float w = std::fabs(r.w) > kEpsilon ? r.w : 1;
  return {r.x / w, r.y / w, r.z / w};
}

Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  // Each column is an axis scaled, then rotated; the translation in the last column applies after
  // both.
  Vec3 c0 = q * Vec3{s.x, 0, 0}, c1 = q * Vec3{0, s.y, 0}, c2 = q * Vec3{0, 0, s.z};
  r.m[0] = c0.x, r.m[1] = c0.y, r.m[2] = c0.z, r.m[3] = 0;
  r.m[4] = c1.x, r.m[5] = c1.y, r.m[6] = c1.z, r.m[7] = 0;
  r.m[8] = c2.x, r.m[9] = c2.y, r.m[10] = c2.z, r.m[11] = 0;
  r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z, r.m[15] = 1;
  return r;
}

Mat4 Mat4::perspective(float fov_deg, float aspect, float n, float f) {
  // Looks down +Z (the engine's forward): clip z = depth mapped into [-1, 1].
  Mat4 r;
  float t = 1.0f / std::tan(fov_deg * kDeg2Rad * 0.5f);
  // Mat4 starts as identity, and its bottom-right 1 would spoil w, which must equal the view depth
  // z.
  for (float& v : r.m) v = 0;
  r.at(0, 0) = t / aspect;
  r.at(1, 1) = t;
  // With n = 1 and f = 3 the terms are 2 and -3: depth 1 gives -1 / 1 = -1, depth 3 gives 3 / 3 =
  // 1. The planes must differ.
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2 * f * n / (f - n);
  r.at(3, 2) = 1;
  return r;
}

Mat4 Mat4::inverse() const {
  // Builds the transposed cofactors first, then divides them by the determinant.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A near-singular matrix returns identity. This includes very small scales: 1e-7 on all three
  // axes gives a determinant of about 1e-21.
  if (std::fabs(det) < 1e-20f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

}  // namespace sg
