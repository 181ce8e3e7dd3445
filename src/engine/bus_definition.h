#pragma once
// What a bus is, in one place: body, wheels, suspension, drive and steering. Plain data whose
// defaults live in bus_defaults.cpp alone, so a tuning change rebuilds that one file. A scene file
// may set any of it (the Vehicle component's "tuning" object, one key per field, spelt as the
// field), the Bullet vehicle builds the bus from it and the autopilot reads the driven bus's copy,
// so no other file keeps numbers of its own.
//
// The bus's own frame: +z forward, +y up, +x right; lengths are measured from the centre of mass.
// Angles are in degrees and speeds in km/h, as a scene author writes them; the vehicle converts.
#include "engine/math.h"

namespace busline {

/// The defaults describe a two-axle city bus about 11 m long, 2.5 m wide and 3 m tall.
struct BusDefinition {
  /// The defaults (bus_defaults.cpp, the one file that keeps their numbers).
  BusDefinition();

  // Body.
  float mass;                      ///< kg
  Vec3 half_extents;               ///< m, half width, half height and half length of the body box
  float chassis_lift;              ///< m the box centre sits above the centre of mass (low: stays upright)

  // Wheels and suspension.
  float wheel_radius;              ///< m
  float wheel_half_track;          ///< m from the centre line to each wheel
  float front_axle_z;              ///< m ahead of the centre of mass
  float rear_axle_z;               ///< m, negative: behind the centre of mass
  float suspension_top_y;          ///< m the suspension mounts sit above the centre of mass
  float suspension_rest_length;    ///< m, spring length with no load
  float suspension_max_travel;     ///< m a spring may compress from rest
  float suspension_stiffness;      ///< (N/m) per kg of chassis; the bus sags g / (4 × this) at rest
  float damping_compression;       ///< (N·s/m) per kg while a spring shortens
  float damping_relaxation;        ///< (N·s/m) per kg while a spring lengthens
  float max_suspension_force;      ///< N, cap on one spring's force
  float friction_slip;             ///< tyre grip: largest tyre force as a multiple of its load
  float roll_influence;            ///< 0..1 share of the sideways tyre force that rolls the body (low: no flips on kerbs)

  // Drive (the rear wheels) and brakes.
  float max_engine_force;          ///< N per rear wheel at full throttle
  float reverse_force_ratio;       ///< 0..1, reverse drive force as a share of max_engine_force
  float max_brake_force;           ///< N per wheel at full pedal
  float handbrake_force;           ///< N per rear wheel with the handbrake on
  float rolling_resistance;        ///< N per wheel with no pedal pressed (rolling and engine drag)

  // Steering (the front wheels): full lock shrinks linearly with speed, so a flick of the wheel
  // at speed cannot throw the bus over.
  float max_steer_degrees;         ///< degrees of front wheel angle at full lock when standing
  float steer_degrees_at_top_speed; ///< degrees of full lock at top speed
  float steer_rate_degrees;        ///< degrees a second the wheels turn towards the requested angle

  // Speeds.
  float top_speed_kmh;             ///< km/h, forward limit
  float reverse_speed_kmh;         ///< km/h, backward limit
  float reverse_switch_kmh;        ///< km/h: below this forward speed the brake pedal drives backwards

  /// Metres between the axles.
  float wheelbase() const { return front_axle_z - rear_axle_z; }
  /// Height of the centre of mass above flat ground with the bus at rest, m.
  float ride_height() const;
  /// Full-lock front wheel angle at `speed` m/s (either direction), rad.
  float lock_at(float speed) const;
};

/// A definition holding every default.
BusDefinition default_bus_definition();

}  // namespace busline
