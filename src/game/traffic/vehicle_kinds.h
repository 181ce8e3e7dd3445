#pragma once
// The kinds of road user the street's traffic is made of, and how each is drawn: the one place to
// change a kind's model.
#include <array>

#include "engine/math.h"
#include "engine/render_components.h"

namespace busline {

/// One model a kind of vehicle is drawn with: where its wheels and tail lamps are on it (the
/// model's own measures, src/platform/models/vehicle_models.cpp; a test holds the two together).
struct VehicleLook {
  const char* mesh;       ///< modelled, drawn at scale 1 on the road
  float wheel_radius;     ///< m
  float track;            ///< m: x of the wheels' centres
  float front_axle, rear_axle;  ///< m: z of the axles
  Vec3 tail_lamp;         ///< m: the right tail lamp's middle (x > 0, at the back, z < 0)
  Vec3 lamp_size;         ///< m: its brake light's box, a little over the lamp
  bool tinted_paint = true;  ///< painted per vehicle (else the taxi's yellow)
};

inline constexpr VehicleLook kHatchback{"car_hatchback", 0.32f, 0.77f, 1.3f, -1.3f, {0.66f, 0.61f, -2.06f},
                                        {0.3f, 0.15f, 0.03f}};
inline constexpr VehicleLook kSaloon{"car_saloon", 0.32f, 0.79f, 1.4f, -1.35f, {0.68f, 0.594f, -2.16f},
                                     {0.3f, 0.15f, 0.03f}};
inline constexpr VehicleLook kTaxi{"taxi", 0.32f, 0.79f, 1.4f, -1.35f, {0.68f, 0.594f, -2.16f},
                                   {0.3f, 0.15f, 0.03f}, false};
inline constexpr VehicleLook kVan{"van", 0.36f, 0.85f, 2.05f, -1.9f, {0.75f, 0.803f, -3.01f}, {0.3f, 0.2f, 0.03f}};
inline constexpr VehicleLook kTrafficBus{"bus_lowfloor", 0.45f, 1.13f, 3.52f, -3.52f, {0.6f, 0.75f, -5.51f},
                                         {0.3f, 0.16f, 0.04f}};

struct VehicleKind {
  const char* name;       ///< object names: "Car_3", "Van_1", ...
  float length, width, height;  ///< m: the solid box and the street's idea of its size
  float speed_factor;     ///< of the road's limit
  float share;            ///< of the vehicles that appear
  std::array<const VehicleLook*, 6> looks;  ///< vehicle id % 6 picks its model
};

inline constexpr std::array<VehicleKind, 3> kVehicleKinds{{
    {"Car", 4.3f, 1.9f, 1.5f, 1.0f, 0.72f, {&kHatchback, &kSaloon, &kHatchback, &kTaxi, &kSaloon, &kHatchback}},
    {"Van", 6.0f, 2.0f, 2.3f, 0.9f, 0.18f, {&kVan, &kVan, &kVan, &kVan, &kVan, &kVan}},
    {"CityBus", 11.0f, 2.5f, 3.0f, 0.8f, 0.10f,
     {&kTrafficBus, &kTrafficBus, &kTrafficBus, &kTrafficBus, &kTrafficBus, &kTrafficBus}},
}};

/// The taxi's own paint.
inline constexpr Color kTaxiYellow{0.95f, 0.78f, 0.1f, 1};

/// Paint of the vehicles, picked per vehicle.
inline constexpr std::array<Color, 8> kVehiclePaints{{
    {0.75f, 0.1f, 0.1f, 1}, {0.1f, 0.25f, 0.6f, 1}, {0.85f, 0.85f, 0.82f, 1}, {0.12f, 0.12f, 0.14f, 1},
    {0.2f, 0.5f, 0.3f, 1}, {0.55f, 0.55f, 0.58f, 1}, {0.9f, 0.55f, 0.1f, 1}, {0.35f, 0.2f, 0.45f, 1},
}};

}  // namespace busline
