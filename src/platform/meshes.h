#pragma once
// Procedural unit meshes the renderer draws instanced; every scene shape is one of these, scaled.
// Triangles wind counter-clockwise about their outward normal, i.e. cross(b - a, c - a) points out.
#include <cstdint>
#include <vector>

#include "engine/mesh_kind.h"

namespace busline {

// MeshKind and kMeshKindCount live with the engine's mesh renderer component.

struct MeshVertex {
  float position[3];  ///< Object space, metres.
  float normal[3];    ///< Unit length, outward.
  /// Vertex colour, 0..255: rgb multiplies the instance colour by `a`/255 and is used as is by the
  /// rest (modelled meshes keep glass and rubber their own colour under any paint).
  uint8_t color[4] = {255, 255, 255, 255};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  ///< Triangle list.
};

/// How finely round shapes are divided; flat shapes are the same at every level.
enum class MeshDetail : uint8_t {
  full,  ///< For shapes near the camera.
  low,   ///< For shapes a few pixels across, where triangles cost more than they show.
};

/// Builds the mesh for `kind`; pure CPU, the same every call. The modelled kinds (buses, wheel,
/// people) are in metres, not a unit cube: draw them at scale 1.
MeshData make_mesh(MeshKind kind, MeshDetail detail = MeshDetail::full);

/// The same triangles with each vertex that repeats another exactly (position, normal and
/// colour) folded into its first use: the driver shades each vertex once however many triangles
/// share it, and the kit builds every face with vertices of its own. Triangle order is kept.
MeshData share_equal_vertices(MeshData mesh);

const char* mesh_kind_name(MeshKind kind);

}  // namespace busline
