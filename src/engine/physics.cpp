#include "engine/physics.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/scene.h"

namespace busline {

void Rigidbody::set_kinematic(bool kinematic) {
  if (isKinematic == kinematic) return;
  isKinematic = kinematic;
  if (PhysicsWorld* w = scene().physics(); w && is_active_and_enabled()) w->kinematic_changed(*this);
}

Vec3 Rigidbody::velocity() const {
  PhysicsWorld* w = scene().physics();
  return w && is_active_and_enabled() ? w->velocity(*this) : stored_velocity_;
}

void Rigidbody::set_velocity(Vec3 v) {
  stored_velocity_ = v;
  if (PhysicsWorld* w = scene().physics(); w && is_active_and_enabled()) w->set_velocity(*this, v);
}

void Rigidbody::on_enable() {
  if (PhysicsWorld* w = scene().physics()) w->add_rigidbody(*this);
}

void Rigidbody::on_disable() {
  if (PhysicsWorld* w = scene().physics()) w->remove_rigidbody(*this);
}

void Collider::on_enable() {
  if (PhysicsWorld* w = scene().physics()) w->add_collider(*this);
}

void Collider::on_disable() {
  if (PhysicsWorld* w = scene().physics()) w->remove_collider(*this);
}

DriveInput Vehicle::capped_input() const {
  DriveInput d = input;
  if (speed_cap_kmh <= 0 || forward_kmh <= speed_cap_kmh) return d;
  // About 3 m/s² from town speed, easing to nothing at the cap: firm but not a jolt.
  constexpr float kFullBrakeOver = 20;  // km/h over the cap that ask for the strongest braking
  constexpr float kStrongest = 0.6f, kGentlest = 0.12f;
  d.throttle = 0;
  d.brake = std::max(d.brake, std::clamp((forward_kmh - speed_cap_kmh) / kFullBrakeOver, kGentlest, kStrongest));
  return d;
}

void Vehicle::update() {
  if (autopilot) return;
  const InputState& in = busline::input();
  DriveInput d;
  if (controls.active_in_hierarchy()) {
    bool fwd = in.key("up") || in.key("w");
    bool back = in.key("down") || in.key("s");
    bool left = in.key("left") || in.key("a");
    bool right = in.key("right") || in.key("d");
    d.throttle = std::max(fwd ? 1.0f : 0.0f, in.gamepad_throttle);
    d.brake = std::max(back ? 1.0f : 0.0f, in.gamepad_brake);
    d.steer = std::clamp((right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f) + in.gamepad_steer, -1.0f, 1.0f);
    d.handbrake = in.key("space");
    // On-screen pedals and wheel add to the keys; the platform sets them on the canvas buttons.
    d.throttle = std::max(d.throttle, screen_input.throttle);
    d.brake = std::max(d.brake, screen_input.brake);
    if (screen_input.steer != 0) d.steer = std::clamp(screen_input.steer, -1.0f, 1.0f);
  }
  input = d;
}

}  // namespace busline
