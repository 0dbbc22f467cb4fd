// Vectors, quaternions and colours of the engine layer.
//
// Conventions: +X is right, +Y is up, +Z is forward. Angles in the API are degrees; Euler angles
// apply Z first, then X, then Y (roll, pitch, yaw), so a yaw of 90 turns forward (+Z) into +X.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sg {

inline constexpr float kDeg2Rad = std::numbers::pi_v<float> / 180.0f;
/// Degrees in a radian at the precision of T (kRad2Deg is the float one).
template <class T>
inline constexpr T kRad2DegOf = T(180) / std::numbers::pi_v<T>;
inline constexpr float kRad2Deg = kRad2DegOf<float>;
/// Tolerance below which a vector counts as zero length (units).
inline constexpr float kEpsilon = 1e-6f;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr Vec3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqr_length() const { return x * x + y * y + z * z; }
  Vec3 normalized() const {
    float l = length();
    return l > kEpsilon ? *this / l : Vec3{};
  }
  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
/// Moves `from` toward `to` by at most `max_step` units.
inline Vec3 move_towards(Vec3 from, Vec3 to, float max_step) {
  Vec3 d = to - from;
  float l = d.length();
  return (l <= max_step || l < kEpsilon) ? to : from + d / l * max_step;
}

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vec4&) const = default;
};

/// An RGBA colour, components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};
constexpr Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

/// A unit quaternion (x, y, z vector part, w scalar part).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  /// Rotation of `degrees` about `axis` (need not be unit length).
  static Quat angle_axis(float degrees, Vec3 axis) {
    Vec3 a = axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  /// Rotation from Euler angles in degrees: Z, then X, then Y.
  static Quat euler(Vec3 deg);
  static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
  /// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());
  /// Shortest rotation turning direction `from` into direction `to`.
  static Quat from_to(Vec3 from, Vec3 to);

  constexpr Quat operator*(Quat q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  constexpr Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
  /// The forward axis (0, 0, 1) turned by this rotation: `*this * Vec3::forward()` with the terms
  /// that are zero left out (the same values, zeros included).
  constexpr Vec3 forward() const {
    return {0.0f + 2 * (y * w + x * z), 0.0f + 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
  }
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  Quat inverse() const {
    float n = x * x + y * y + z * z + w * w;
    return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : identity();
  }
  Quat normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > kEpsilon ? Quat{x / n, y / n, z / n, w / n} : identity();
  }
  /// Euler angles in degrees (each in [0, 360)), the inverse of `euler`.
  Vec3 to_euler() const;
};
inline constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Angle in degrees between two rotations.
inline float angle(Quat a, Quat b) {
  float d = std::min(std::fabs(dot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}
Quat slerp(Quat a, Quat b, float t);
/// Turns `from` toward `to` by at most `max_degrees`.
Quat rotate_towards(Quat from, Quat to, float max_degrees);
/// Normalized interpolation between two rotations, the shorter way round; `t` is clamped to [0, 1].
Quat nlerp_clamped(Quat a, Quat b, float t);
/// The rotation looking from `from` toward `to` into `out`; false when the two points coincide (or a point
/// is not finite), and the caller keeps its rotation.
bool look_from_to(Vec3 from, Vec3 to, Quat& out);

/// Angle in degrees between two directions.
inline float angle(Vec3 a, Vec3 b) {
  float d = std::sqrt(a.sqr_length() * b.sqr_length());
  if (d < kEpsilon) return 0;
  return std::acos(std::clamp(dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
}

constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
/// Moves `from` toward `to` by at most `max_step`.
constexpr float move_towards(float from, float to, float max_step) {
  return (to - from > max_step) ? from + max_step : ((from - to > max_step) ? from - max_step : to);
}
/// Wraps an angle in degrees into [-180, 180).
float wrap_angle(float degrees);
/// Rises from 0 to `length` as t goes from 0 to `length`, falls back to 0 at 2 × `length`, repeats.
float ping_pong(double t, float length);

/// A column-major 4x4 matrix, for cameras and drawing.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec3 transform_point(Vec3 p) const;
  Vec4 transform(Vec4 v) const;
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  /// Perspective projection (vertical field of view in degrees) mapping depth to [-1, 1].
  static Mat4 perspective(float fov_deg, float aspect, float near_plane, float far_plane);
  Mat4 inverse() const;
};

}  // namespace sg
