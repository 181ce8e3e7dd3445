#pragma once
// Rigid bodies, colliders and the physics world interface. The world itself is a
// platform part; without one (unit tests) bodies keep their state and never move.
#include <vector>

#include "engine/bus_definition.h"
#include "engine/component.h"
#include "engine/math.h"

namespace busline {

class Rigidbody;
class Collider;
class Vehicle;
class Scene;

struct TriggerContact {
  ObjRef a, b;
  int phase = 0;  ///< 0 enter, 1 stay, 2 exit
};

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;
  // Membership follows the shown state: components join when enabled and leave when disabled.
  virtual void add_collider(Collider& c) = 0;
  virtual void remove_collider(Collider& c) = 0;
  virtual void add_rigidbody(Rigidbody& rb) = 0;
  virtual void remove_rigidbody(Rigidbody& rb) = 0;
  virtual void kinematic_changed(Rigidbody& rb) = 0;
  virtual Vec3 velocity(const Rigidbody& rb) const = 0;
  virtual void set_velocity(Rigidbody& rb, Vec3 v) = 0;
  /// One fixed step of `dt` seconds; contacts are appended in a deterministic order.
  virtual void step(double dt, std::vector<TriggerContact>& contacts) = 0;
  /// Casts a ray; true with the hit point when something solid is hit.
  virtual bool raycast(Vec3 from, Vec3 to, Vec3* hit) const = 0;
};

class Rigidbody : public Component {
 public:
  float mass = 1;               ///< kg
  bool isKinematic = false;     ///< does not move under physics while set
  bool freezeRotation = false;  ///< no rotation from contacts
  bool useGravity = true;
  /// Off: the body leaves the world's collisions and queries (its touches end with exits) and
  /// keeps only its object's pose; on again, it comes back where its object is. For moving
  /// things far from anything they could meet (the street's distant vehicles).
  bool detectCollisions = true;

  void set_kinematic(bool kinematic);
  /// Stands outside physics now: frozen (`isKinematic`) or held (see set_held).
  bool is_kinematic() const { return isKinematic || held_; }
  Vec3 velocity() const;
  void set_velocity(Vec3 v);

  /// Held still from outside the level's own logic (a panel over the road): the body stands as
  /// if kinematic and gets its velocity back when let go. A freeze or release made while held
  /// stays its maker's: the body then stays frozen, or starts from rest, when the hold ends.
  void set_held(bool held);
  bool is_held() const { return held_; }

  void on_enable() override;
  void on_disable() override;

 private:
  Vec3 stored_velocity_{};  ///< used when there is no physics world
  bool held_ = false;
  Vec3 held_velocity_{};          ///< m/s, the velocity the hold took
  bool frozen_while_held_ = false;  ///< the kinematic switch moved during the hold
};

class Collider : public Component {
 public:
  enum class Shape { box, sphere, capsule };
  virtual Shape shape() const = 0;
  Vec3 center{};         ///< local offset, m
  bool isTrigger = false;

  void on_enable() override;
  void on_disable() override;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  ///< m, before the object's scale
  Shape shape() const override { return Shape::box; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  ///< m
  Shape shape() const override { return Shape::sphere; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  ///< m
  float height = 2;     ///< m, end to end, along local y
  Shape shape() const override { return Shape::capsule; }
};

/// Driving input for a vehicle, from the player's controls or the autopilot.
struct DriveInput {
  float throttle = 0;  ///< 0..1
  float brake = 0;     ///< 0..1; reverses when stopped
  float steer = 0;     ///< -1 (left) .. 1 (right)
  bool handbrake = false;
};

/// The drivable bus: the platform builds a raycast vehicle for the object carrying it and its Rigidbody.
class Vehicle : public Component {
 public:
  /// What the bus is (mass, wheels, drive, steering), from the scene's "tuning"; the platform builds it.
  BusDefinition tuning;
  /// The on-screen control canvas; keys, gamepad and on-screen pedals drive the bus only while it is shown.
  ObjRef controls;
  /// Wheel visuals in the order front-left, front-right, rear-left, rear-right (may be empty).
  std::vector<ObjRef> wheels;

  DriveInput input;        ///< this frame's input, set by the controls or the autopilot
  DriveInput screen_input; ///< held on-screen pedals and wheel (touch or mouse)
  bool autopilot = false;  ///< the autopilot writes `input` itself
  float speed_kmh = 0;     ///< reported by the platform after each step
  float forward_kmh = 0;   ///< speed along the bus's nose, negative backwards; reported after each step
  /// Highest forward speed the pedals may keep, km/h (0: none). A stop's approach sets it, so the
  /// bus slows smoothly however it is driven.
  float speed_cap_kmh = 0;
  float steer_angle = 0;   ///< degrees, reported by the platform
  /// Speed into a solid thing the bus began to touch in the last step, km/h (0: no new hit);
  /// reported by the platform after each step. A graze that goes on is one hit, not one a step.
  float impact_kmh = 0;
  /// Hits so far and how hard the latest was, km/h (the camera shakes with them); reported.
  int32_t hits = 0;
  float last_hit_kmh = 0;

  void update() override;
  /// `input` with the speed cap applied: over the cap the throttle lifts and the brakes come on
  /// harder the further over it is. What the platform hands the wheels.
  DriveInput capped_input() const;

 private:
  /// Pedals and wheel as the keys and on-screen controls have moved them so far: 0..1, -1..1.
  float key_throttle_ = 0, key_brake_ = 0, key_steer_ = 0;
};

/// The arrows and Enter drive a bus now (its controls shown, or the autopilot at the wheel, and
/// no panel holding it), rather than move the menus' focus.
bool keys_drive(const Scene& scene);

}  // namespace busline
