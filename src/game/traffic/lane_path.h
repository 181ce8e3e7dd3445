#pragma once
// A path on the ground (a lane's centre, a pavement's walking line) as a polyline with its arc
// lengths: points and headings by distance along it, and the nearest place to a point.
#include <vector>

#include "engine/math.h"

namespace busline {

class LanePath {
 public:
  LanePath() = default;
  explicit LanePath(std::vector<Vec3> points);

  float length() const { return arc_.empty() ? 0.0f : arc_.back(); }
  const std::vector<Vec3>& points() const { return points_; }
  /// The point `s` metres along (clamped to the ends).
  Vec3 at(float s) const;
  /// The same, for a walk along the path: `hint` (start it at 0) keeps the segment found last, so
  /// points asked for in increasing `s` are found without a search each.
  Vec3 at(float s, size_t& hint) const;
  /// The point `s` metres along, going on straight past either end along its direction.
  Vec3 extended(float s) const;
  /// Unit direction of travel at `s` (ground plane).
  Vec3 tangent(float s) const;
  /// Distance along the path of the point nearest to `p`; `lateral` gets the signed offset to the
  /// right of the direction of travel there.
  float project(Vec3 p, float* lateral = nullptr) const;

  /// The same line shifted `right` metres to the right of its direction of travel (corners mitred).
  LanePath offset(float right) const;
  /// The same line travelled the other way.
  LanePath reversed() const;
  /// The part from `s0` to `s1`.
  LanePath slice(float s0, float s1) const;

 private:
  size_t segment(float s) const;
  std::vector<Vec3> points_;
  std::vector<float> arc_;
};

/// Right of a ground direction (+z forward, +x right, as the scene's objects face).
inline Vec3 right_of(Vec3 d) { return {d.z, 0, -d.x}; }

/// A quadratic curve from `a` through the corner `c` to `b`, as a path of `steps` pieces.
LanePath curve_path(Vec3 a, Vec3 c, Vec3 b, int steps = 8);

}  // namespace busline
