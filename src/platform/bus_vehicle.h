#pragma once
// The bus as a Bullet raycast vehicle: a box body on four suspended wheels, driven by pedals and
// a steering wheel. In the bus's own frame +z is forward, +y up and +x to the right; wheels are
// numbered front left, front right, rear left, rear right. The rear wheels drive, the front
// wheels steer. Destroy the bus before its world.
#include <cstdint>
#include <memory>

#include "platform/bullet_world.h"

namespace busline {

/// Defaults describe a two-axle city bus about 11 m long, 2.5 m wide and 3 m tall.
struct BusTuning {
  Vec3f chassis_half_extents{1.25f, 1.5f, 5.5f};  /// half width, half height, half length of the body box, m
  float chassis_lift = 1.0f;           /// the box centre sits this far above the centre of mass, m (a low centre of mass keeps the bus upright)
  float mass = 12000.0f;               /// kg
  float wheel_radius = 0.5f;           /// m
  float wheel_half_track = 1.05f;      /// sideways distance of each wheel from the centre line, m
  float front_axle_z = 3.3f;           /// front axle ahead of the centre of mass, m
  float rear_axle_z = -2.7f;           /// rear axle position (negative: behind the centre of mass), m
  float suspension_top_y = 0.1f;       /// height of the suspension mounts above the centre of mass, m
  float suspension_rest_length = 0.5f; /// spring length with no load, m
  float suspension_max_travel = 0.35f; /// how far a spring may compress from rest, m
  float suspension_stiffness = 25.0f;  /// spring rate per kg of chassis, (N/m)/kg; the bus sags g / (4 × this) at rest
  float damping_compression = 2.0f;    /// damper rate per kg while the spring shortens, (N·s/m)/kg
  float damping_relaxation = 2.5f;     /// damper rate per kg while the spring lengthens, (N·s/m)/kg
  float max_suspension_force = 300000.0f;  /// cap on one spring's force, N
  float friction_slip = 2.0f;          /// tyre grip: largest tyre force as a multiple of its load
  float roll_influence = 0.05f;        /// 0..1, share of the sideways tyre force that rolls the body (low: no flips on kerbs)
  float max_engine_force = 10000.0f;   /// drive force of each rear wheel at full throttle, N
  float reverse_force_ratio = 0.6f;    /// reverse drive force as a share of max_engine_force
  float max_brake_force = 15000.0f;    /// brake force of each wheel at full pedal, N
  float handbrake_force = 20000.0f;    /// brake force of each rear wheel with the handbrake on, N
  float rolling_resistance = 1000.0f;  /// brake force of each wheel with no pedal pressed (rolling and engine drag), N
  float max_steer_angle = 0.6f;        /// front wheel angle at full lock when standing, rad
  float steer_angle_at_top_speed = 0.15f;  /// full-lock angle at top speed (linear in between), rad
  float steer_rate = 1.5f;             /// how fast the wheels turn towards the requested angle, rad/s
  float top_speed = 16.7f;             /// forward speed limit, m/s (about 60 km/h)
  float reverse_top_speed = 5.0f;      /// backward speed limit, m/s
  float reverse_switch_speed = 0.5f;   /// below this forward speed the brake pedal drives backwards, m/s

  /// Height of the centre of mass above flat ground with the bus at rest, m.
  float ride_height() const;
};

// Pedals and wheel: throttle 0..1, brake 0..1 (reverses once the bus nearly stands), steer
// -1..1 with +1 full right, handbrake. Shared with the engine's Vehicle component, which
// defines it in engine/physics.h, so the adapter hands its input over as it is.
struct DriveInput;

class BusVehicle {
 public:
  /// `start` places the centre of mass; `user` is the chassis body's user value.
  BusVehicle(BulletWorld& world, const BusTuning& tuning, const Pose& start, uint64_t user);
  ~BusVehicle();
  BusVehicle(const BusVehicle&) = delete;
  BusVehicle& operator=(const BusVehicle&) = delete;

  void set_input(const DriveInput& input);
  /// Turns the input into wheel forces and steering; call once before each world step.
  void update(double dt);

  /// Speedometer reading: the forward speed without its sign, km/h.
  float speed_kmh() const;
  /// Speed along the bus's forward axis, m/s (negative when reversing).
  float forward_speed() const;
  Pose chassis_pose() const;
  /// Wheel centre and orientation, rolling and steering included.
  Pose wheel_pose(int index) const;
  int wheel_count() const;
  /// Current front wheel angle, rad (positive: right).
  float steer_angle() const;
  BodyId body() const;
  const BusTuning& tuning() const;

  /// A kinematic bus stays where it is whatever the pedals say.
  void set_kinematic(bool kinematic);
  /// Moves the bus and stops it dead.
  void teleport(const Pose& pose);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace busline
