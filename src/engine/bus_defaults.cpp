// The bus definition's defaults: a two-axle city bus about 11 m long, 2.5 m wide and 3 m tall.
// Kept apart from the header that every physics user includes, so changing one rebuilds this file.
#include "engine/bus_definition.h"

namespace busline {

BusDefinition::BusDefinition()
    : mass(12000),
      half_extents{1.25f, 1.5f, 5.5f},
      chassis_lift(1.0f),
      wheel_radius(0.5f),
      wheel_half_track(1.05f),
      front_axle_z(3.3f),
      rear_axle_z(-2.7f),
      suspension_top_y(0.1f),
      suspension_rest_length(0.5f),
      suspension_max_travel(0.35f),
      suspension_stiffness(25),
      damping_compression(2),
      damping_relaxation(2.5f),
      max_suspension_force(300000),
      friction_slip(2),
      roll_influence(0.05f),
      max_engine_force(10000),
      reverse_force_ratio(0.6f),
      max_brake_force(15000),
      handbrake_force(20000),
      rolling_resistance(1000),
      max_steer_degrees(34),
      steer_degrees_at_top_speed(8.6f),
      steer_rate_degrees(86),
      top_speed_kmh(60),
      reverse_speed_kmh(18),
      reverse_switch_kmh(1.8f) {}

BusDefinition default_bus_definition() { return BusDefinition(); }

}  // namespace busline
