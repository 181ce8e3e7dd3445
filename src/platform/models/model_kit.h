#pragma once
// A small modelling kit for the game's own meshes: bevelled and rounded boxes, extruded side
// profiles, lathed shapes, wall panels with window openings, per-vertex colour, baked ambient
// occlusion and smoothed normals. Everything is built in code, in metres, y up, front +z.
#include <cstdint>
#include <vector>

#include "platform/meshes.h"

namespace busline::model {

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross(V3 a, V3 b);
float dot(V3 a, V3 b);
V3 unit(V3 a);

/// A point of a 2D profile: (u, v) is (z, y) for extrusions and (radius, y) for lathes.
struct V2 {
  float u = 0, v = 0;
};

/// Vertex colour. `tint` 1 multiplies the colour by the instance's (the bus's paint), 0 keeps it
/// as given (glass, rubber, chrome), so one mesh serves every livery.
struct Paint {
  float r = 1, g = 1, b = 1;
  float tint = 1;
};
inline constexpr Paint kTinted{1, 1, 1, 1};
inline Paint fixed(float r, float g, float b) { return {r, g, b, 0}; }

class Kit {
 public:
  uint16_t vertex(V3 p, V3 n, Paint c);
  /// Winds the triangle to agree with its vertices' normals (outward CCW), skipping degenerate ones.
  void triangle(uint16_t a, uint16_t b, uint16_t c);
  /// A flat quad a-b-c-d (any winding) facing `n`.
  void quad(V3 a, V3 b, V3 c, V3 d, V3 n, Paint col);

  /// Axis-aligned box from `lo` to `hi` with its edges chamfered by `bevel` metres.
  void box(V3 lo, V3 hi, Paint col, float bevel = 0);
  /// Axis-aligned box with edges and corners rounded to `radius`, `seg` steps a quarter turn; smooth normals.
  void rounded_box(V3 lo, V3 hi, float radius, int seg, Paint col);
  /// A convex side profile in (z, y) extruded across x from -half_width to +half_width, its side
  /// edges chamfered by `bevel`. The profile runs counter-clockwise seen from +x.
  void extrude(const std::vector<V2>& profile, float half_width, float bevel, Paint col);
  /// The same with the caps in `caps` and edge `edge` (from profile point `edge` to the next) in
  /// `edge_col`: a bus body marks the parts it leaves out when drawn see-through.
  void extrude(const std::vector<V2>& profile, float half_width, float bevel, Paint col, Paint caps, int edge,
               Paint edge_col);
  /// A profile of (radius, height) pairs, bottom to top, turned about the y axis in `seg` steps.
  /// `cols` gives each profile segment's colour (the last repeats). Normals follow the curve
  /// unless a segment's ends differ by more than a sharp corner.
  void lathe(const std::vector<V2>& profile, int seg, const std::vector<Paint>& cols);
  /// A wall in the plane through `origin` spanned by `u` (width) and `v` (height) unit vectors,
  /// facing `n`, `w` × `h` metres, with rectangular openings (u0, v0, u1, v1 in metres from the
  /// origin). Each opening is set back by `depth` with its reveals and filled with `glass`.
  struct Opening {
    float u0, v0, u1, v1;
  };
  void panel(V3 origin, V3 u, V3 v, V3 n, float w, float h, const std::vector<Opening>& openings, float depth,
             Paint frame, Paint glass);

  /// Darkens vertices near the ground and under-facing ones, the way sky light is blocked there.
  void bake_ao(float ground_y, float fade_height, float strength);
  /// Averages the normals of vertices at one place whose normals are within `max_angle_deg`.
  void smooth_normals(float max_angle_deg);
  /// Appends `other`'s triangles, moved by `d`.
  void append(const Kit& other, V3 d = {});

  const MeshData& mesh() const { return mesh_; }
  /// For marking vertices after a shape was built.
  MeshData& data() { return mesh_; }
  MeshData take() { return std::move(mesh_); }

 private:
  MeshData mesh_;
};

}  // namespace busline::model
