#pragma once
// Procedural unit meshes the renderer draws instanced; every scene shape is one of these, scaled.
// Triangles wind counter-clockwise about their outward normal, i.e. cross(b - a, c - a) points out.
#include <cstdint>
#include <vector>

namespace busline {

enum class MeshKind : uint8_t {
  box,       ///< 1×1×1 cube centred on the origin.
  cylinder,  ///< Along y, radius 0.5, height 1, centred.
  wedge,     ///< Ramp in the unit cube: flat bottom, vertical back at z = +0.5, slope rising towards +z.
  plane,     ///< 1×1 on xz at y = 0, facing +y.
  capsule,   ///< Along y, radius 0.5, total height 2 (fits a 1×2×1 box), centred.
  sphere,    ///< Radius 0.5, centred.
};
inline constexpr int kMeshKindCount = 6;

struct MeshVertex {
  float position[3];  ///< Object space, metres.
  float normal[3];    ///< Unit length, outward.
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  ///< Triangle list.
};

/// Builds the mesh for `kind`; pure CPU, the same every call.
MeshData make_mesh(MeshKind kind);

const char* mesh_kind_name(MeshKind kind);

}  // namespace busline
