/*
 * Does the vector and quaternion arithmetic behind nested transforms. Angles go in and out in
 * degrees and become radians only inside the functions. rotate() and inverse() rely on unit-length
 * quaternions, so long chains of products need normalize() to take out rounding drift.
 */
#pragma once
// Small vector maths for transforms. y is up, +z is an object's forward, +x its right.
#include <cmath>

namespace busline {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
};

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline Vec3 normalize(Vec3 v) {
  float l = length(v);
  // A near-zero vector gives the zero vector, so callers can test the length of the result instead
  // of meeting infinities.
  return l > 1e-9f ? v * (1.0f / l) : Vec3{};
}
inline Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
/// Moves `from` towards `to` by at most `max_step`, never past it.
inline Vec3 move_towards(Vec3 from, Vec3 to, float max_step) {
  Vec3 d = to - from;
  float l = length(d);
  if (l <= max_step || l < 1e-9f) return to;
  return from + d * (max_step / l);
}

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr bool operator==(const Quat&) const = default;
  Quat operator*(Quat b) const {
    // In a * b, b is applied first, which is why world rotation is parent * local.
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Vec3 rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    // Gives the same result as q * v * inverse(q) for a unit quaternion, with two cross products.
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
  // The conjugate, which equals the inverse only at unit length.
  Quat inverse() const { return {-x, -y, -z, w}; }
  static Quat axis_angle(Vec3 axis, float degrees) {
    Vec3 a = normalize(axis);
    // A quaternion holds half the angle. 90 degrees about y gives h as 45 degrees, y and w about
    // 0.707, and rotate() then takes +z to +x.
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  /// Euler angles in degrees, applied z, then x, then y (yaw last).
  static Quat euler(Vec3 deg) {
    return axis_angle({0, 1, 0}, deg.y) * axis_angle({1, 0, 0}, deg.x) * axis_angle({0, 0, 1}, deg.z);
  }
  /// A rotation whose forward (+z) points along `forward` with `up` kept up.
  static Quat look_rotation(Vec3 forward, Vec3 up = {0, 1, 0});
  Vec3 to_euler() const;
};

inline Quat normalize(Quat q) {
  float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (l < 1e-9f) return {};
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}

inline Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalize(forward);
  if (length(f) < 1e-6f) return {};
  Vec3 r = normalize(cross(up, f));
  // Forward is parallel to up, so the cross product gives no right axis. Looking straight up with
  // the default up, x stays right and the object's up becomes -z.
  if (length(r) < 1e-6f) r = {1, 0, 0};
  Vec3 u = cross(f, r);
  // Rotation matrix columns r, u, f to quaternion.
  float m00 = r.x, m11 = u.y, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // The branches choose a component that is not small to solve for first, which keeps the divisor
  // s away from zero. Facing -z with the default up, the trace is -1 and m11 is 1, so the third
  // branch gives s = 4 and q = (0, 1, 0, 0), a half turn about y.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return normalize(q);
}

inline Vec3 Quat::to_euler() const {
  // Inverse of euler(): yaw (y), pitch (x), roll (z) in degrees.
  Vec3 f = rotate({0, 0, 1});
  Vec3 u = rotate({0, 1, 0});
  // Clamped because rounding can push the value just past 1, where asin gives NaN. The sign is
  // flipped because positive pitch tips forward down.
  float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, -f.y)));
  float yaw = std::atan2(f.x, f.z);
  // The same yaw and pitch without roll; the angle from its up axis to the real one is the roll.
  // Positive roll takes up towards the left, hence -r0 below.
  Quat no_roll = Quat::axis_angle({0, 1, 0}, yaw / kDegToRad) * Quat::axis_angle({1, 0, 0}, pitch / kDegToRad);
  Vec3 u0 = no_roll.rotate({0, 1, 0});
  Vec3 r0 = no_roll.rotate({1, 0, 0});
  float roll = std::atan2(dot(u, -r0) , dot(u, u0));
  return {pitch / kDegToRad, yaw / kDegToRad, roll / kDegToRad};
}

}  // namespace busline
