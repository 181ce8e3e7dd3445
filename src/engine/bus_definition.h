#pragma once
// What a bus is, in one place: body, wheels, suspension, drive and steering. Plain data with
// every default here; a scene file may set any of it (the Vehicle component's "tuning" object,
// one key per field, spelt as the field), the Bullet vehicle builds the bus from it and the
// autopilot reads the driven bus's copy, so no other file keeps numbers of its own.
//
// The bus's own frame: +z forward, +y up, +x right; lengths are measured from the centre of mass.
// Angles are in degrees and speeds in km/h, as a scene author writes them; the vehicle converts.
#include "engine/math.h"

namespace busline {

/// Defaults describe a two-axle city bus about 11 m long, 2.5 m wide and 3 m tall.
struct BusDefinition {
  // Body.
  float mass = 12000;                    ///< kg
  Vec3 half_extents{1.25f, 1.5f, 5.5f};  ///< m, half width, half height and half length of the body box
  float chassis_lift = 1.0f;             ///< m the box centre sits above the centre of mass (low: stays upright)

  // Wheels and suspension.
  float wheel_radius = 0.5f;             ///< m
  float wheel_half_track = 1.05f;        ///< m from the centre line to each wheel
  float front_axle_z = 3.3f;             ///< m ahead of the centre of mass
  float rear_axle_z = -2.7f;             ///< m, negative: behind the centre of mass
  float suspension_top_y = 0.1f;         ///< m the suspension mounts sit above the centre of mass
  float suspension_rest_length = 0.5f;   ///< m, spring length with no load
  float suspension_max_travel = 0.35f;   ///< m a spring may compress from rest
  float suspension_stiffness = 25;       ///< (N/m) per kg of chassis; the bus sags g / (4 × this) at rest
  float damping_compression = 2;         ///< (N·s/m) per kg while a spring shortens
  float damping_relaxation = 2.5f;       ///< (N·s/m) per kg while a spring lengthens
  float max_suspension_force = 300000;   ///< N, cap on one spring's force
  float friction_slip = 2;               ///< tyre grip: largest tyre force as a multiple of its load
  float roll_influence = 0.05f;          ///< 0..1 share of the sideways tyre force that rolls the body (low: no flips on kerbs)

  // Drive (the rear wheels) and brakes.
  float max_engine_force = 10000;        ///< N per rear wheel at full throttle
  float reverse_force_ratio = 0.6f;      ///< 0..1, reverse drive force as a share of max_engine_force
  float max_brake_force = 15000;         ///< N per wheel at full pedal
  float handbrake_force = 20000;         ///< N per rear wheel with the handbrake on
  float rolling_resistance = 1000;       ///< N per wheel with no pedal pressed (rolling and engine drag)

  // Steering (the front wheels): full lock shrinks linearly with speed, so a flick of the wheel
  // at speed cannot throw the bus over.
  float max_steer_degrees = 34;          ///< degrees of front wheel angle at full lock when standing
  float steer_degrees_at_top_speed = 8.6f;  ///< degrees of full lock at top speed
  float steer_rate_degrees = 86;         ///< degrees a second the wheels turn towards the requested angle

  // Speeds.
  float top_speed_kmh = 60;              ///< km/h, forward limit
  float reverse_speed_kmh = 18;          ///< km/h, backward limit
  float reverse_switch_kmh = 1.8f;       ///< km/h: below this forward speed the brake pedal drives backwards

  /// Metres between the axles.
  float wheelbase() const { return front_axle_z - rear_axle_z; }
  /// Height of the centre of mass above flat ground with the bus at rest, m.
  float ride_height() const;
  /// Full-lock front wheel angle at `speed` m/s (either direction), rad.
  float lock_at(float speed) const;
};

}  // namespace busline
