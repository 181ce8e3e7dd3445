#pragma once
// The engine's physics world on Bullet: rigid bodies, colliders, trigger volumes
// and the bus's raycast vehicle, kept in step with the scene's objects.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics.h"
#include "platform/bullet_world.h"
#include "platform/bus_vehicle.h"

namespace busline {

class BulletPhysics : public PhysicsWorld {
 public:
  BulletPhysics();
  ~BulletPhysics() override;

  void add_collider(Collider& c) override;
  void remove_collider(Collider& c) override;
  void add_rigidbody(Rigidbody& rb) override;
  void remove_rigidbody(Rigidbody& rb) override;
  void kinematic_changed(Rigidbody& rb) override;
  Vec3 velocity(const Rigidbody& rb) const override;
  void set_velocity(Rigidbody& rb, Vec3 v) override;
  void step(double dt, std::vector<TriggerContact>& contacts) override;
  bool raycast(Vec3 from, Vec3 to, Vec3* hit) const override;

  BulletWorld& world() { return world_; }
  /// The raycast vehicle built for a Vehicle component, if any.
  BusVehicle* vehicle_of(const Vehicle& v) const;

 private:
  struct BodyEntry {
    ObjRef object;
    BodyId id = kNoBody;
    std::unique_ptr<BusVehicle> vehicle;
    Vehicle* vehicle_component = nullptr;
    Rigidbody* rigidbody = nullptr;
    unsigned written_version = 0;  ///< object transform version after our last write-back
    bool detecting = true;         ///< in the world's collisions (the Rigidbody's detectCollisions)
    Vec3 ride_offset{};            ///< body origin above the object's origin, m (vehicles)
    Vec3f velocity_before{};       ///< vehicles: the chassis's velocity as the last step began, m/s
    /// Vehicles: solid bodies touched lately, with the steps since the last touch.
    std::vector<std::pair<BodyId, int>> touched;
  };
  /// How hard the vehicle of `b` ran into something it began touching in the last step, km/h.
  float new_impact(BodyEntry& b);
  struct ColliderEntry {
    Collider* collider = nullptr;
    ObjRef object;
    BodyId id = kNoBody;     ///< own body (static body or trigger); none when part of a compound
    Rigidbody* carrier = nullptr;
    unsigned version = 0;
  };
  void build_pending();
  void build_body(Rigidbody& rb);
  void build_collider(Collider& c);
  uint64_t user_for(GameObject& o);

  BulletWorld world_;
  std::vector<Rigidbody*> pending_bodies_;
  std::vector<Collider*> pending_colliders_;
  std::unordered_map<const Rigidbody*, BodyEntry> bodies_;
  std::unordered_map<const Collider*, ColliderEntry> colliders_;
  /// The entries with a body of their own standing in the level (static bodies and level
  /// triggers), in the order built: each step looks whether the game moved one. A flat list, as
  /// a level has hundreds of them. Entries of an unordered_map keep their address.
  std::vector<ColliderEntry*> placed_;
  std::vector<ObjRef> users_;  ///< user value - 1 indexes this
  std::vector<TriggerEvent> events_;
  std::vector<BodyContact> contacts_;
};

}  // namespace busline
