#pragma once
// The procedural meshes every drawn shape is made of.
#include <cstdint>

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

}  // namespace busline
