#pragma once
// The game's modelled meshes: seven buses, their wheel and door, and the parts of a person.
#include "platform/meshes.h"

namespace busline::model {

/// Outer measures of a bus model, metres; the scene generator places lamps and wheels to match.
struct BusMeasures {
  const char* mesh;   ///< the mesh renderer's name for it
  float length;       ///< along z, centred on the origin
  float height;       ///< roof above the ground
  float half_width;
  float door_z = 4;   ///< hinge of the front door; its leaf reaches 0.9 m forward, behind the windscreen
};
inline constexpr int kBusModels = 7;
const BusMeasures& bus_measures(int model);

MeshData make_bus(int model);
/// Radius 0.5, 1 wide along y, centred: it replaces the cylinder a wheel object was drawn with.
MeshData make_wheel(MeshDetail detail);
/// A folding door leaf, 0.06 × 2.2 × 0.9 m, centred.
MeshData make_bus_door();
/// A unit block (the box's size) whose walls are grids of `cols` × `rows` windows over a row of
/// shop fronts; window vertices have a = 128 and r = 255 where lit at night. Low detail is the block alone.
MeshData make_building(int cols, int rows, MeshDetail detail = MeshDetail::full);
/// A person's torso with hips, 1 m tall from the hips' bottom at y 0 (scaled per figure).
MeshData make_torso();
/// An arm or leg hanging from its joint at y 0 down to y -1, 0.25 thick (scaled per figure).
MeshData make_limb(MeshDetail detail);

}  // namespace busline::model
