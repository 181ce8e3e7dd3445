/*
 * Builds triangle meshes in memory from simple solids and surfaces, then shades them as a whole.
 * The shape methods work out corner positions and outward normals and pass them through `vertex`
 * and `triangle`, which append to the one mesh the kit holds, so shapes pile up in call order.
 * Since `triangle` takes its winding from the vertex normals, a shape need only get its normals
 * right, not its corner order. `bake_ao` and `smooth_normals` rewrite what is already in the mesh,
 * so they belong after the shapes they should affect; `bake_ao` also reads the normals, so
 * swapping the two can change the shading.
 */
#include "platform/models/model_kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace busline::model {

V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged instead of being divided by its zero length, so callers never
// get NaN from it.
V3 unit(V3 a) {
  float l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1.0f / l) : a;
}

namespace {
constexpr float kPi = 3.14159265358979f;
// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128; values outside the range are clamped first
// because the cast to 8 bits would otherwise wrap.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
V3 pos_of(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
V3 nrm_of(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
}  // namespace

// Adds a new vertex on each call and never reuses one, so faces meeting at a corner can keep
// different normals and colours. The normal may have any length, as it is normalised here; the
// tint goes into the fourth colour channel.
uint16_t Kit::vertex(V3 p, V3 n, Paint c) {
  n = unit(n);
  MeshVertex v{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {byte(c.r), byte(c.g), byte(c.b), byte(c.tint)}};
  mesh_.vertices.push_back(v);
  return static_cast<uint16_t>(mesh_.vertices.size() - 1);
}

// The three indices must come from earlier `vertex` calls, because positions and normals are read
// back from the mesh.
void Kit::triangle(uint16_t a, uint16_t b, uint16_t c) {
  V3 pa = pos_of(mesh_.vertices[a]), pb = pos_of(mesh_.vertices[b]), pc = pos_of(mesh_.vertices[c]);
  V3 face = cross(pb - pa, pc - pa);
  // The squared length of the cross product is tested, so triangles with two coinciding corners
  // vanish here. `lathe` relies on this where a profile touches the axis and one side of a quad
  // shrinks to a point.
  if (dot(face, face) < 1e-14f) return;
  V3 n = nrm_of(mesh_.vertices[a]) + nrm_of(mesh_.vertices[b]) + nrm_of(mesh_.vertices[c]);
  // Compares the geometric normal with the sum of the vertex normals, which also works when the
  // three differ on a curved surface; swapping two corners reverses the winding.
  if (dot(face, n) < 0) std::swap(b, c);
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

// The corners must follow each other round the outline, in either direction, since the quad is
// split along the diagonal a-c.
void Kit::quad(V3 a, V3 b, V3 c, V3 d, V3 n, Paint col) {
  uint16_t i0 = vertex(a, n, col), i1 = vertex(b, n, col), i2 = vertex(c, n, col), i3 = vertex(d, n, col);
  triangle(i0, i1, i2);
  triangle(i0, i2, i3);
}

void Kit::box(V3 lo, V3 hi, Paint col, float bevel) {
  // A chamfered box is the rounded box with one step per quarter turn.
  if (bevel > 0) {
    rounded_box(lo, hi, bevel, 1, col);
    return;
  }
  const V3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                   {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  quad(c[0], c[1], c[2], c[3], {0, 0, -1}, col);
  quad(c[4], c[5], c[6], c[7], {0, 0, 1}, col);
  quad(c[0], c[3], c[7], c[4], {-1, 0, 0}, col);
  quad(c[1], c[2], c[6], c[5], {1, 0, 0}, col);
  quad(c[0], c[1], c[5], c[4], {0, -1, 0}, col);
  quad(c[3], c[2], c[6], c[7], {0, 1, 0}, col);
}

void Kit::rounded_box(V3 lo, V3 hi, float radius, int seg, Paint col) {
  const V3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // Keeps the inner box below from getting a negative size: a box 0.1 thick asked for a radius of
  // 0.2 is rounded by 0.05.
  radius = std::min({radius, half.x, half.y, half.z});
  seg = std::max(seg, 1);
  // Per axis: the two flat-face ends plus cosine-spaced steps through each rounded edge.
  auto samples = [&](float h) {
    std::vector<float> s;
    for (int k = 0; k <= seg; ++k) s.push_back(-h + radius * (1 - std::sin(0.5f * kPi * k / seg)));
    for (int k = seg; k >= 0; --k) s.push_back(h - radius * (1 - std::sin(0.5f * kPi * k / seg)));
    s.erase(std::unique(s.begin(), s.end(), [](float a, float b) { return std::fabs(a - b) < 1e-6f; }), s.end());
    return s;
  };
  const std::vector<float> sx = samples(half.x), sy = samples(half.y), sz = samples(half.z);
  const V3 inner{half.x - radius, half.y - radius, half.z - radius};
  // Each face is a grid over the other two axes; a sample projects onto the inner box and is pushed out by the radius.
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      const std::vector<float>* all[3] = {&sx, &sy, &sz};
      const std::vector<float>&su = *all[ua], &sv = *all[va];
      const float* hp = &half.x;
      const float* ip = &inner.x;
      std::vector<uint16_t> ids;
      for (float v : sv)
        for (float u : su) {
          float p[3];
          p[axis] = side * hp[axis];
          p[ua] = u;
          p[va] = v;
          float q[3];
          // The nearest point of the inner box. With half sizes of 1 and a radius of 0.2, the
          // sample (1, 1, 0) gives q = (0.8, 0.8, 0), a normal halfway between x and y, and a
          // final point at about (0.94, 0.94, 0).
          for (int i = 0; i < 3; ++i) q[i] = std::clamp(p[i], -ip[i], ip[i]);
          V3 d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
          // With a zero radius the sample lies on the inner box and has no direction of its own,
          // so the face's axis serves as the normal.
          V3 n = dot(d, d) > 1e-12f ? unit(d) : V3{axis == 0 ? side : 0, axis == 1 ? side : 0, axis == 2 ? side : 0};
          V3 at = V3{q[0], q[1], q[2]} + n * radius;
          ids.push_back(vertex(centre + at, n, col));
        }
      const size_t nu = su.size();
      for (size_t j = 0; j + 1 < sv.size(); ++j)
        for (size_t i = 0; i + 1 < nu; ++i) {
          uint16_t a = ids[j * nu + i], b = ids[j * nu + i + 1], c = ids[(j + 1) * nu + i + 1], d = ids[(j + 1) * nu + i];
          triangle(a, b, c);
          triangle(a, c, d);
        }
    }
}

void Kit::extrude(const std::vector<V2>& profile, float half_width, float bevel, Paint col) {
  extrude(profile, half_width, bevel, col, col, -1, col);
}

// Each outline edge gives one side quad plus, with a bevel, a chamfer strip at both ends; the two
// caps close the ends. An `edge` of -1 matches no edge, and only the side quad takes `edge_col`,
// not its chamfers. Profiles of fewer than three points draw nothing.
void Kit::extrude(const std::vector<V2>& profile, float half_width, float bevel, Paint col, Paint caps, int edge,
                  Paint edge_col) {
  const size_t n = profile.size();
  if (n < 3) return;
  V2 mid{};
  for (const V2& p : profile) mid = {mid.u + p.u / n, mid.v + p.v / n};
  // The profile shrunk by `bevel` along each corner's bisector, for the chamfer's inner edge.
  std::vector<V2> inset(n);
  for (size_t i = 0; i < n; ++i) {
    const V2 a = profile[(i + n - 1) % n], p = profile[i], b = profile[(i + 1) % n];
    auto edge_normal = [](V2 from, V2 to) {  // outward for a counter-clockwise profile
      float du = to.u - from.u, dv = to.v - from.v, l = std::hypot(du, dv);
      return l > 0 ? V2{dv / l, -du / l} : V2{};
    };
    V2 n0 = edge_normal(a, p), n1 = edge_normal(p, b);
    V2 bis{n0.u + n1.u, n0.v + n1.v};
    float bl = std::hypot(bis.u, bis.v);
    // Half the length of the sum of two unit normals is the cosine of half the angle between them.
    // Dividing by it moves both edges in by exactly `bevel`: at a right angle it is 0.707, so the
    // corner moves 1.414 × bevel. The floor of 0.3 stops very sharp corners from shooting far
    // inwards.
    float cosh = bl * 0.5f;
    bis = bl > 0 ? V2{bis.u / bl, bis.v / bl} : n0;
    float d = bevel / std::max(cosh, 0.3f);
    inset[i] = {p.u - bis.u * d, p.v - bis.v * d};
  }
  auto at = [](V2 p, float x) { return V3{x, p.v, p.u}; };
  // The side walls stop short of the full width by the bevel, leaving room for the chamfer that
  // joins them to the inset outline.
  const float xi = half_width - bevel;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    V2 a = profile[i], b = profile[j];
    if (std::hypot(b.u - a.u, b.v - a.v) < 1e-5f) continue;  // repeated point
    // Outward normal of edge a->b of a counter-clockwise (z, y) outline: (z, y) = (dv, -du).
    const V3 side_n = unit(V3{0, -(b.u - a.u), b.v - a.v});
    quad(at(a, -xi), at(b, -xi), at(b, xi), at(a, xi), side_n, static_cast<int>(i) == edge ? edge_col : col);
    if (bevel > 0)
      for (float s : {-1.0f, 1.0f}) {
        // The chamfer goes in by `bevel` over a width of `bevel`, so its normal lies at 45 degrees
        // between the side's and the cap's.
        V3 cn = unit(side_n + V3{s, 0, 0});
        quad(at(a, s * xi), at(b, s * xi), at(inset[j], s * half_width), at(inset[i], s * half_width), cn, col);
      }
  }
  // Caps: fans from the middle of the (convex) inner outline.
  const std::vector<V2>& cap = bevel > 0 ? inset : profile;
  for (float s : {-1.0f, 1.0f}) {
    V3 cn{s, 0, 0};
    uint16_t c = vertex(at(mid, s * half_width), cn, caps);
    std::vector<uint16_t> ring;
    for (const V2& p : cap) ring.push_back(vertex(at(p, s * half_width), cn, caps));
    for (size_t i = 0; i < n; ++i) triangle(c, ring[i], ring[(i + 1) % n]);
  }
}

// Each profile segment becomes its own band of quads with its own vertices, so shading is smooth
// around the axis but creased between segments; `smooth_normals` can soften those creases
// afterwards.
void Kit::lathe(const std::vector<V2>& profile, int seg, const std::vector<Paint>& cols) {
  if (profile.size() < 2 || cols.empty()) return;
  seg = std::max(seg, 3);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const V2 a = profile[i], b = profile[i + 1];
    const Paint col = cols[std::min(i, cols.size() - 1)];
    // Normal in the (r, y) plane of this segment, outward from the axis side it faces.
    float dr = b.u - a.u, dy = b.v - a.v;
    // The segment's direction turned a quarter, which points outward when the profile runs bottom
    // to top. A wall from (0.5, 0) to (0.5, 1) gives (1, 0), away from the axis; a lid from (0.5,
    // 1) to (0, 1) gives (0, 1), straight up.
    V2 n2{dy, -dr};
    float l = std::hypot(n2.u, n2.v);
    if (l <= 0) continue;
    n2 = {n2.u / l, n2.v / l};
    for (int s = 0; s < seg; ++s) {
      float t0 = 2 * kPi * s / seg, t1 = 2 * kPi * (s + 1) / seg;
      auto p = [](V2 q, float t) { return V3{q.u * std::cos(t), q.v, q.u * std::sin(t)}; };
      auto nn = [&](float t) { return V3{n2.u * std::cos(t), n2.v, n2.u * std::sin(t)}; };
      uint16_t i0 = vertex(p(a, t0), nn(t0), col), i1 = vertex(p(b, t0), nn(t0), col);
      uint16_t i2 = vertex(p(b, t1), nn(t1), col), i3 = vertex(p(a, t1), nn(t1), col);
      triangle(i0, i1, i2);
      triangle(i0, i2, i3);
    }
  }
}

void Kit::panel(V3 origin, V3 u, V3 v, V3 n, float w, float h, const std::vector<Opening>& openings, float depth,
                Paint frame, Paint glass) {
  // Split the wall along every opening edge; each cell is wall, or glass set back with its reveals.
  std::vector<float> us{0, w}, vs{0, h};
  // Openings should lie within 0..w and 0..h, because their edges join the grid as they are and
  // would stretch it past the wall.
  for (const Opening& o : openings) {
    us.insert(us.end(), {o.u0, o.u1});
    vs.insert(vs.end(), {o.v0, o.v1});
  }
  std::sort(us.begin(), us.end());
  std::sort(vs.begin(), vs.end());
  us.erase(std::unique(us.begin(), us.end()), us.end());
  vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
  auto at = [&](float a, float b, float back) { return origin + u * a + v * b - n * back; };
  for (size_t j = 0; j + 1 < vs.size(); ++j)
    for (size_t i = 0; i + 1 < us.size(); ++i) {
      float a0 = us[i], a1 = us[i + 1], b0 = vs[j], b1 = vs[j + 1];
      float cu = 0.5f * (a0 + a1), cv = 0.5f * (b0 + b1);
      // As the grid has a line at every opening edge, no cell is partly covered and testing its
      // centre is enough. A 4 m wall with an opening from 1 to 3 splits at 0, 1, 3 and 4, and only
      // the middle cell, centred on 2, is open in that direction.
      bool open = std::any_of(openings.begin(), openings.end(),
                              [&](const Opening& o) { return cu > o.u0 && cu < o.u1 && cv > o.v0 && cv < o.v1; });
      if (!open) {
        quad(at(a0, b0, 0), at(a1, b0, 0), at(a1, b1, 0), at(a0, b1, 0), n, frame);
        continue;
      }
      quad(at(a0, b0, depth), at(a1, b0, depth), at(a1, b1, depth), at(a0, b1, depth), n, glass);
    }
  // Reveals: the four inner sides of each opening, in the frame's colour (none for flush glass).
  if (depth <= 0) return;
  for (const Opening& o : openings) {
    quad(at(o.u0, o.v0, 0), at(o.u1, o.v0, 0), at(o.u1, o.v0, depth), at(o.u0, o.v0, depth), v, frame);
    quad(at(o.u0, o.v1, 0), at(o.u1, o.v1, 0), at(o.u1, o.v1, depth), at(o.u0, o.v1, depth), v * -1, frame);
    quad(at(o.u0, o.v0, 0), at(o.u0, o.v1, 0), at(o.u0, o.v1, depth), at(o.u0, o.v0, depth), u, frame);
    quad(at(o.u1, o.v0, 0), at(o.u1, o.v1, 0), at(o.u1, o.v1, depth), at(o.u1, o.v0, depth), u * -1, frame);
  }
}

void Kit::bake_ao(float ground_y, float fade_height, float strength) {
  for (MeshVertex& v : mesh_.vertices) {
    float t = std::clamp((v.position[1] - ground_y) / std::max(fade_height, 1e-3f), 0.0f, 1.0f);
    // The darkening falls off with the square of the height: at strength 0.4 the factor is 0.6 on
    // the ground, 0.9 at half of `fade_height` and 1 from there up.
    float ao = 1 - strength * (1 - t) * (1 - t);
    if (v.normal[1] < -0.5f) ao *= 1 - 0.5f * strength;  // faces turned to the ground see no sky
    // Only the three colour channels are scaled, so the tint survives. The factor multiplies the
    // stored colour, so a second call darkens again.
    for (int c = 0; c < 3; ++c) v.color[c] = static_cast<uint8_t>(std::lround(v.color[c] * ao));
  }
}

// Vertices are not merged; those at one place only get matching normals, so colour borders stay
// sharp. Each vertex counts equally in the average, whatever the size of its triangles.
void Kit::smooth_normals(float max_angle_deg) {
  const float min_cos = std::cos(max_angle_deg * kPi / 180);
  std::map<std::tuple<long, long, long>, std::vector<size_t>> at;
  auto key = [](const MeshVertex& v) {
    // Rounds positions to a tenth of a millimetre, so tiny float differences between shapes need
    // not keep vertices apart.
    return std::tuple<long, long, long>{std::lround(v.position[0] * 1e4f), std::lround(v.position[1] * 1e4f),
                                        std::lround(v.position[2] * 1e4f)};
  };
  for (size_t i = 0; i < mesh_.vertices.size(); ++i) at[key(mesh_.vertices[i])].push_back(i);
  std::vector<V3> out(mesh_.vertices.size());
  for (auto& [k, ids] : at)
    for (size_t i : ids) {
      V3 ni = nrm_of(mesh_.vertices[i]), sum{};
      for (size_t j : ids) {
        V3 nj = nrm_of(mesh_.vertices[j]);
        // The dot product is the cosine of the angle only because stored normals have unit length.
        // At 40 degrees the limit is about 0.77, so faces at a right angle, with a cosine of 0,
        // keep their crease.
        if (dot(ni, nj) >= min_cos) sum = sum + nj;
      }
      out[i] = unit(sum);
    }
  // Written back only after all averages are done, as the loop above must compare the original
  // normals.
  for (size_t i = 0; i < out.size(); ++i) {
    mesh_.vertices[i].normal[0] = out[i].x;
    mesh_.vertices[i].normal[1] = out[i].y;
    mesh_.vertices[i].normal[2] = out[i].z;
  }
}

// `other` must be a different kit, since its vertices are read while this mesh grows. Moving a
// shape leaves its normals and colours valid, so they are copied as they are.
void Kit::append(const Kit& other, V3 d) {
  // Taken before any vertex is added, as it is the offset that makes the copied indices point at
  // the copied vertices.
  const auto base = static_cast<uint16_t>(mesh_.vertices.size());
  for (MeshVertex v : other.mesh_.vertices) {
    v.position[0] += d.x;
    v.position[1] += d.y;
    v.position[2] += d.z;
    mesh_.vertices.push_back(v);
  }
  for (uint16_t i : other.mesh_.indices) mesh_.indices.push_back(static_cast<uint16_t>(base + i));
}

}  // namespace busline::model
