#pragma once
// Measures of a generated mesh that the model tests check.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math.h"
#include "platform/meshes.h"

namespace busline::testing {

struct MeshBounds {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

inline MeshBounds bounds(const MeshData& m) {
  MeshBounds b;
  for (const MeshVertex& v : m.vertices) {
    b.lo = {std::fmin(b.lo.x, v.position[0]), std::fmin(b.lo.y, v.position[1]), std::fmin(b.lo.z, v.position[2])};
    b.hi = {std::fmax(b.hi.x, v.position[0]), std::fmax(b.hi.y, v.position[1]), std::fmax(b.hi.z, v.position[2])};
  }
  return b;
}

/// Triangles wound against the normals of their vertices (they would face the wrong way).
inline int wrongly_wound(const MeshData& m) {
  int wrong = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    auto p = [&](int k) {
      const float* q = m.vertices[m.indices[i + k]].position;
      return Vec3{q[0], q[1], q[2]};
    };
    auto n = [&](int k) {
      const float* q = m.vertices[m.indices[i + k]].normal;
      return Vec3{q[0], q[1], q[2]};
    };
    wrong += dot(cross(p(1) - p(0), p(2) - p(0)), n(0) + n(1) + n(2)) < 0;
  }
  return wrong;
}

/// A model's two levels of detail.
struct MeshPair {
  MeshData full, low;
};

/// Both levels of detail of `kind`, each checked to be drawable: triangles on its own vertices,
/// none facing the wrong way.
inline MeshPair sound_mesh_pair(MeshKind kind) {
  MeshPair p{make_mesh(kind), make_mesh(kind, MeshDetail::low)};
  for (const MeshData* d : {&p.full, &p.low}) {
    EXPECT_FALSE(d->indices.empty());
    for (uint16_t i : d->indices) EXPECT_LT(i, d->vertices.size());
    EXPECT_EQ(wrongly_wound(*d), 0);
  }
  return p;
}

}  // namespace busline::testing
