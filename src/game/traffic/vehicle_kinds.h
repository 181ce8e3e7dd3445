#pragma once
// The kinds of road user the street's traffic is made of, and how each is drawn: the one place to
// change a kind's model.
#include <array>

#include "engine/math.h"
#include "engine/render_components.h"

namespace busline {

struct VehicleKind {
  const char* name;       ///< object names: "Car_3", "Van_1", ...
  const char* mesh;       ///< the body's model
  Vec3 body_scale;        ///< the model's scale (1 for modelled ones)
  float body_y;           ///< m: the body's centre (box) or origin (modelled) above the road
  float length, width, height;  ///< m: the solid box and the street's idea of its size
  float speed_factor;     ///< of the road's limit
  float share;            ///< of the vehicles that appear
  bool cabin;             ///< a dark glass box on top (the plain box car)
};

inline constexpr std::array<VehicleKind, 3> kVehicleKinds{{
    {"Car", "box", {1.9f, 0.8f, 4.3f}, 0.42f, 4.3f, 1.9f, 1.5f, 1.0f, 0.72f, true},
    {"Van", "bus_minibus", {0.85f, 0.8f, 0.7f}, 0.0f, 6.0f, 2.0f, 2.3f, 0.9f, 0.18f, false},
    {"CityBus", "bus_lowfloor", {1, 1, 1}, 0.0f, 11.0f, 2.5f, 3.0f, 0.8f, 0.10f, false},
}};

/// Paint of the vehicles, picked per vehicle.
inline constexpr std::array<Color, 8> kVehiclePaints{{
    {0.75f, 0.1f, 0.1f, 1}, {0.1f, 0.25f, 0.6f, 1}, {0.85f, 0.85f, 0.82f, 1}, {0.12f, 0.12f, 0.14f, 1},
    {0.2f, 0.5f, 0.3f, 1}, {0.55f, 0.55f, 0.58f, 1}, {0.9f, 0.55f, 0.1f, 1}, {0.35f, 0.2f, 0.45f, 1},
}};

}  // namespace busline
