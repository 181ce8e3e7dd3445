#pragma once
// The bus as a Bullet raycast vehicle: a box body on four suspended wheels, driven by pedals and
// a steering wheel. In the bus's own frame +z is forward, +y up and +x to the right; wheels are
// numbered front left, front right, rear left, rear right. The rear wheels drive, the front
// wheels steer. Everything it is comes from one BusDefinition. Destroy the bus before its world.
#include <cstdint>
#include <memory>

#include "engine/bus_definition.h"
#include "platform/bullet_world.h"

namespace busline {

// Pedals and wheel: throttle 0..1, brake 0..1 (reverses once the bus nearly stands), steer
// -1..1 with +1 full right, handbrake. Shared with the engine's Vehicle component, which
// defines it in engine/physics.h, so the adapter hands its input over as it is.
struct DriveInput;

class BusVehicle {
 public:
  /// `start` places the centre of mass; `user` is the chassis body's user value.
  BusVehicle(BulletWorld& world, const BusDefinition& definition, const Pose& start, uint64_t user);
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
  const BusDefinition& definition() const;

  /// A kinematic bus stays where it is whatever the pedals say.
  void set_kinematic(bool kinematic);
  /// Moves the bus and stops it dead.
  void teleport(const Pose& pose);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace busline
