/*
 * Represents a lane as a line of points addressed by distance along it, measured flat in x and z
 * so that slopes add no length. The constructor stores each point's running distance in arc_, and
 * lookups find their segment there, by binary search or by walking on from a caller's hint.
 * offset, reversed and slice leave the path unchanged and return new ones, whose distances start
 * again at 0.
 */
#include "game/traffic/lane_path.h"

#include <algorithm>

namespace busline {

namespace {
float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 flat_dir(Vec3 a, Vec3 b) {
  Vec3 d{b.x - a.x, 0, b.z - a.z};
  return normalize(d);
}
}  // namespace

LanePath::LanePath(std::vector<Vec3> points) : points_(std::move(points)) {
  arc_.reserve(points_.size());
  for (size_t i = 0; i < points_.size(); ++i)
    arc_.push_back(i == 0 ? 0.0f : arc_.back() + flat(points_[i - 1], points_[i]));
}

// Needs at least two points, which callers check first. With distances 0, 10 and 25, s = 10 gives
// 1 and s = 12 gives 2; s = 0 is raised to 1.
size_t LanePath::segment(float s) const {
  // The segment (i - 1, i) holding s.
  auto it = std::lower_bound(arc_.begin(), arc_.end(), s);
  size_t i = static_cast<size_t>(it - arc_.begin());
  return std::clamp<size_t>(i, 1, points_.size() - 1);
}

Vec3 LanePath::at(float s) const {
  if (points_.empty()) return {};
  if (points_.size() == 1) return points_[0];
  s = std::clamp(s, 0.0f, length());
  size_t i = segment(s);
  float seg = arc_[i] - arc_[i - 1];
  // Repeated points make a segment of no length; t stays 0 there instead of dividing by zero.
  float t = seg > 1e-6f ? (s - arc_[i - 1]) / seg : 0.0f;
  return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
}

Vec3 LanePath::extended(float s) const {
  if (s < 0) return at(0) + tangent(0) * s;
  if (s > length()) return at(length()) + tangent(length()) * (s - length());
  return at(s);
}

Vec3 LanePath::at(float s, size_t& hint) const {
  if (points_.size() < 2) return at(s);
  s = std::clamp(s, 0.0f, length());
  // The segment segment() finds, the first whose end is at or past s, walked to from the last one.
  size_t i = hint;
  // The hint is only a starting guess: an invalid one, or a move backwards, falls back to the
  // search.
  if (i < 1 || i >= points_.size() || arc_[i - 1] >= s) {
    i = segment(s);
  } else {
    while (i < points_.size() - 1 && arc_[i] < s) ++i;
  }
  hint = i;
  float seg = arc_[i] - arc_[i - 1];
  float t = seg > 1e-6f ? (s - arc_[i - 1]) / seg : 0.0f;
  return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
}

Vec3 LanePath::tangent(float s) const {
  if (points_.size() < 2) return {0, 0, 1};
  size_t i = segment(std::clamp(s, 0.0f, length()));
  return flat_dir(points_[i - 1], points_[i]);
}

// Tries each segment in turn; on a tie the earlier one wins. The lateral distance is positive to
// the right of the path.
float LanePath::project(Vec3 p, float* lateral) const {
  float best = 1e30f, best_s = 0, best_lat = 0;
  for (size_t i = 1; i < points_.size(); ++i) {
    Vec3 a = points_[i - 1], b = points_[i];
    float len = arc_[i] - arc_[i - 1];
    if (len < 1e-6f) continue;
    Vec3 d{(b.x - a.x) / len, 0, (b.z - a.z) / len};
    float t = std::clamp((p.x - a.x) * d.x + (p.z - a.z) * d.z, 0.0f, len);
    Vec3 q{a.x + d.x * t, 0, a.z + d.z * t};
    float dist = std::hypot(p.x - q.x, p.z - q.z);
    if (dist < best) {
      best = dist;
      best_s = arc_[i - 1] + t;
      Vec3 r = right_of(d);
      best_lat = (p.x - q.x) * r.x + (p.z - q.z) * r.z;
    }
  }
  if (lateral) *lateral = best_lat;
  return best_s;
}

LanePath LanePath::offset(float right) const {
  std::vector<Vec3> out;
  const size_t n = points_.size();
  if (n < 2) return LanePath(points_);
  for (size_t i = 0; i < n; ++i) {
    Vec3 din = i > 0 ? flat_dir(points_[i - 1], points_[i]) : flat_dir(points_[0], points_[1]);
    Vec3 dout = i + 1 < n ? flat_dir(points_[i], points_[i + 1]) : din;
    Vec3 r = normalize(right_of(din) + right_of(dout));
    float c = dot(r, right_of(dout));
    // In a right-angle bend c is about 0.71, so an offset of 2 moves the corner point 2.83. In
    // very sharp bends the plain offset avoids a long spike.
    float k = c > 0.3f ? right / c : right;  // mitred corner: the shifted lines meet
    out.push_back(points_[i] + r * k);
  }
  return LanePath(std::move(out));
}

LanePath LanePath::reversed() const { return LanePath(std::vector<Vec3>(points_.rbegin(), points_.rend())); }

LanePath LanePath::slice(float s0, float s1) const {
  std::vector<Vec3> out{at(s0)};
  // Points almost at a cut are left out, since at() already supplies both ends.
  for (size_t i = 0; i < points_.size(); ++i)
    if (arc_[i] > s0 + 1e-3f && arc_[i] < s1 - 1e-3f) out.push_back(points_[i]);
  out.push_back(at(s1));
  return LanePath(std::move(out));
}

// A quadratic Bezier curve pulled towards c, with steps + 1 points; steps must be at least 1.
LanePath curve_path(Vec3 a, Vec3 c, Vec3 b, int steps) {
  std::vector<Vec3> out;
  for (int k = 0; k <= steps; ++k) {
    float t = static_cast<float>(k) / static_cast<float>(steps);
    float u = 1 - t;
    out.push_back(a * (u * u) + c * (2 * u * t) + b * (t * t));
  }
  return LanePath(std::move(out));
}

}  // namespace busline
