#include "engine/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/replay.h"
#include "engine/scene.h"
#include "engine/settings.h"

namespace busline {

void Rigidbody::set_kinematic(bool kinematic) {
  if (isKinematic == kinematic) return;
  isKinematic = kinematic;
  // Held, the world already simulates it as kinematic; the change counts when the hold ends.
  if (held_) {
    frozen_while_held_ = true;
    return;
  }
  if (PhysicsWorld* w = scene().physics(); w && is_active_and_enabled()) w->kinematic_changed(*this);
}

void Rigidbody::set_held(bool held) {
  if (held_ == held) return;
  PhysicsWorld* w = is_active_and_enabled() ? scene().physics() : nullptr;
  if (held) {
    held_velocity_ = isKinematic ? Vec3{} : velocity();
    frozen_while_held_ = false;
    held_ = true;
    if (w && !isKinematic) w->kinematic_changed(*this);
    return;
  }
  held_ = false;
  if (isKinematic) return;
  if (w) w->kinematic_changed(*this);
  set_velocity(frozen_while_held_ ? Vec3{} : held_velocity_);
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
  // On the replay grid: a recording then holds exactly the forces this run applied.
  DriveInput d = drive_input_quantized(input);
  if (speed_cap_kmh <= 0 || forward_kmh <= speed_cap_kmh) return d;
  // About 3 m/s² from town speed, easing to nothing at the cap: firm but not a jolt.
  constexpr float kFullBrakeOver = 8;  // km/h over the cap that ask for the strongest braking
  constexpr float kStrongest = 0.6f, kGentlest = 0.12f;
  d.throttle = 0;
  d.brake = std::max(d.brake, std::clamp((forward_kmh - speed_cap_kmh) / kFullBrakeOver, kGentlest, kStrongest));
  return d;
}

void Vehicle::update() {
  if (autopilot) return;
  const InputState& in = busline::input();
  DriveInput d;
  const float dt = static_cast<float>(delta_time());
  if (controls.active_in_hierarchy()) {
    // The arrows always drive; the other keys are the player's (W, S, A, D, space unless rebound).
    static const Settings kDefaults;
    const auto& keys = settings_store() ? settings_store()->get().keys : kDefaults.keys;
    auto bound = [&](DriveAction a) { return in.key(keys[static_cast<size_t>(a)]); };
    bool fwd = in.key("up") || bound(DriveAction::throttle);
    bool back = in.key("down") || bound(DriveAction::brake);
    bool left = in.key("left") || bound(DriveAction::left);
    bool right = in.key("right") || bound(DriveAction::right);
    // Keys and on-screen pedals are on or off; held, they press the pedal down over most of a
    // second, so a tap creeps the bus (parking) and a hold still reaches full power.
    auto ramp = [dt](float& v, bool held) {
      constexpr float kPress = 1.25f, kRelease = 5.0f;  // pedal travel a second
      v = held ? std::min(1.0f, v + kPress * dt) : std::max(0.0f, v - kRelease * dt);
    };
    ramp(key_throttle_, fwd || screen_input.throttle > 0);
    ramp(key_brake_, back || screen_input.brake > 0);
    d.throttle = std::max({key_throttle_ * std::max(fwd ? 1.0f : 0.0f, screen_input.throttle), in.gamepad_throttle});
    d.brake = std::max({key_brake_ * std::max(back ? 1.0f : 0.0f, screen_input.brake), in.gamepad_brake});
    // The wheel follows the keys at a rate that falls with speed: quick for manoeuvres, calm at speed.
    const float want = screen_input.steer != 0 ? std::clamp(screen_input.steer, -1.0f, 1.0f)
                                               : static_cast<float>((right ? 1 : 0) - (left ? 1 : 0));
    const float share = std::clamp(std::fabs(forward_kmh) / std::max(tuning.top_speed_kmh, 1.0f), 0.0f, 1.0f);
    const float rate = (want == 0 ? 4.0f : 3.0f - 2.0f * share) * dt;  // full lock a second
    key_steer_ += std::clamp(want - key_steer_, -rate, rate);
    d.steer = std::clamp(key_steer_ + in.gamepad_steer, -1.0f, 1.0f);
    d.handbrake = bound(DriveAction::handbrake);
  } else {
    key_throttle_ = key_brake_ = key_steer_ = 0;
  }
  input = d;
}

bool keys_drive(const Scene& scene) {
  const Vehicle* v = scene.find_component<Vehicle>();
  if (!v || !v->is_active_and_enabled() || !(v->controls.active_in_hierarchy() || v->autopilot)) return false;
  const Rigidbody* rb = v->game_object().get_component<Rigidbody>();
  return !(rb && rb->is_held());
}

}  // namespace busline
