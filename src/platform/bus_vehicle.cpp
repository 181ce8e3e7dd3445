#include "platform/bus_vehicle.h"

#include "engine/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace busline {

namespace {

constexpr int kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3;

// Wheel rays are the world's own ray query: past the bus itself and through trigger volumes (a
// stop's trigger on the road must not make the tyres lose the ground).
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(BulletWorld& world, BodyId chassis) : world_(world), chassis_(chassis) {}

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    RayHit hit = world_.raycast({from.x(), from.y(), from.z()}, {to.x(), to.y(), to.z()}, chassis_);
    if (!hit.hit) return nullptr;
    btRigidBody* body = world_.native_body(hit.body);
    if (!body) return nullptr;
    result.m_hitPointInWorld = btVector3(hit.point.x, hit.point.y, hit.point.z);
    result.m_hitNormalInWorld = btVector3(hit.normal.x, hit.normal.y, hit.normal.z);
    result.m_distFraction = hit.fraction;
    return body;
  }

 private:
  BulletWorld& world_;
  BodyId chassis_;
};

// Bullet's vehicle divides by the chassis mass, which a kinematic body does not have, and would
// push a body that has left the world; both simply skip the vehicle's turn.
class BusRaycastVehicle : public btRaycastVehicle {
 public:
  using btRaycastVehicle::btRaycastVehicle;
  void updateAction(btCollisionWorld* world, btScalar step) override {
    const btRigidBody* chassis = getRigidBody();
    if (chassis->isStaticOrKinematicObject() || chassis->getBroadphaseHandle() == nullptr) return;
    btRaycastVehicle::updateAction(world, step);
  }
};

Pose from_bt(const btTransform& t) {
  btQuaternion q = t.getRotation();
  const btVector3& p = t.getOrigin();
  return {{p.x(), p.y(), p.z()}, {q.x(), q.y(), q.z(), q.w()}};
}

}  // namespace

struct BusVehicle::Impl {
  BulletWorld& world;
  BusDefinition def;
  BodyId body = kNoBody;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<BusRaycastVehicle> vehicle;
  DriveInput input;
  float steer = 0;  // current front wheel angle, rad

  Impl(BulletWorld& w, const BusDefinition& d) : world(w), def(d) {}
};

BusVehicle::BusVehicle(BulletWorld& world, const BusDefinition& definition, const Pose& start, uint64_t user)
    : impl_(std::make_unique<Impl>(world, definition)) {
  Impl& m = *impl_;
  const BusDefinition& t = m.def;
  // Order of assembly: body, ray caster, vehicle, wheels, then the vehicle joins the world.
  const Vec3f half{t.half_extents.x, t.half_extents.y, t.half_extents.z};
  m.body = world.add_dynamic({box_shape(half, {0, t.chassis_lift, 0})}, start, t.mass, user);
  world.set_sleep_allowed(m.body, false);  // a sleeping chassis would ignore the pedals
  m.chassis = world.native_body(m.body);
  m.raycaster = std::make_unique<WheelRaycaster>(world, m.body);

  btRaycastVehicle::btVehicleTuning vt;
  vt.m_suspensionStiffness = t.suspension_stiffness;
  vt.m_suspensionCompression = t.damping_compression;
  vt.m_suspensionDamping = t.damping_relaxation;
  vt.m_maxSuspensionTravelCm = t.suspension_max_travel * 100.0f;
  vt.m_frictionSlip = t.friction_slip;
  vt.m_maxSuspensionForce = t.max_suspension_force;
  m.vehicle = std::make_unique<BusRaycastVehicle>(vt, m.chassis, m.raycaster.get());
  m.vehicle->setCoordinateSystem(0, 1, 2);

  const btVector3 down(0, -1, 0);
  // With up +y this axle makes Bullet's forward +z and a positive steering angle turn right.
  const btVector3 axle(-1, 0, 0);
  const float xs[4] = {-t.wheel_half_track, t.wheel_half_track, -t.wheel_half_track, t.wheel_half_track};
  const float zs[4] = {t.front_axle_z, t.front_axle_z, t.rear_axle_z, t.rear_axle_z};
  for (int i = 0; i < 4; ++i) {
    btWheelInfo& w = m.vehicle->addWheel(btVector3(xs[i], t.suspension_top_y, zs[i]), down, axle,
                                         t.suspension_rest_length, t.wheel_radius, vt, i < 2);
    w.m_rollInfluence = t.roll_influence;
    w.m_wheelsDampingCompression = t.damping_compression;
    w.m_wheelsDampingRelaxation = t.damping_relaxation;
  }
  m.vehicle->resetSuspension();
  for (int i = 0; i < 4; ++i) m.vehicle->updateWheelTransform(i, false);
  world.native_world()->addAction(m.vehicle.get());
}

BusVehicle::~BusVehicle() {
  Impl& m = *impl_;
  // Reverse order of assembly: the vehicle leaves the world before its body does.
  m.world.native_world()->removeAction(m.vehicle.get());
  m.vehicle.reset();
  m.raycaster.reset();
  m.world.remove(m.body);
}

void BusVehicle::set_input(const DriveInput& input) {
  DriveInput& in = impl_->input;
  in.throttle = std::clamp(input.throttle, 0.0f, 1.0f);
  in.brake = std::clamp(input.brake, 0.0f, 1.0f);
  in.steer = std::clamp(input.steer, -1.0f, 1.0f);
  in.handbrake = input.handbrake;
}

void BusVehicle::update(double dt) {
  Impl& m = *impl_;
  const BusDefinition& t = m.def;
  const DriveInput& in = m.input;
  const float step = static_cast<float>(dt);
  const float v = forward_speed();
  const float top_speed = t.top_speed_kmh / 3.6f, reverse_top_speed = t.reverse_speed_kmh / 3.6f;
  const float reverse_switch_speed = t.reverse_switch_kmh / 3.6f;  // m/s

  // Full lock shrinks with speed so a flick of the wheel at speed cannot throw the bus over.
  float target = in.steer * t.lock_at(v);
  float max_turn = t.steer_rate_degrees * kDegToRad * step;
  m.steer += std::clamp(target - m.steer, -max_turn, max_turn);

  float engine = 0;  // per rear wheel, N
  float brake = 0;   // per wheel, N
  if (in.brake > 0) {
    if (v > reverse_switch_speed) {
      brake = in.brake * t.max_brake_force;
    } else {
      // Fade the drive out over the last metre per second below the reverse limit.
      float room = std::clamp(reverse_top_speed + v, 0.0f, 1.0f);
      engine = -in.brake * t.max_engine_force * t.reverse_force_ratio * room;
    }
  } else if (in.throttle > 0) {
    if (v < -reverse_switch_speed) {
      brake = in.throttle * t.max_brake_force;
    } else {
      float room = std::clamp(top_speed - v, 0.0f, 1.0f);
      engine = in.throttle * t.max_engine_force * room;
    }
  }
  if (engine == 0 && brake == 0) brake = t.rolling_resistance;

  float rear_brake = brake;
  if (in.handbrake) {
    engine = 0;
    rear_brake = std::max(brake, t.handbrake_force);
  }

  // Bullet applies a wheel's brake value as an impulse per step and ignores it while the same
  // wheel has engine force.
  BusRaycastVehicle& veh = *m.vehicle;
  for (int i : {kFrontLeft, kFrontRight}) {
    veh.setSteeringValue(m.steer, i);
    veh.applyEngineForce(0, i);
    veh.setBrake(brake * step, i);
  }
  for (int i : {kRearLeft, kRearRight}) {
    veh.setSteeringValue(0, i);
    veh.applyEngineForce(engine, i);
    veh.setBrake(rear_brake * step, i);
  }
}

float BusVehicle::speed_kmh() const { return std::fabs(forward_speed()) * 3.6f; }

float BusVehicle::forward_speed() const {
  const btRigidBody* c = impl_->chassis;
  btVector3 forward = c->getWorldTransform().getBasis().getColumn(2);
  return static_cast<float>(c->getLinearVelocity().dot(forward));
}

Pose BusVehicle::chassis_pose() const { return impl_->world.get_pose(impl_->body); }

Pose BusVehicle::wheel_pose(int index) const {
  if (index < 0 || index >= wheel_count()) return {};
  // Recomputed from the current chassis pose; the vehicle redoes this itself each step.
  impl_->vehicle->updateWheelTransform(index, false);
  return from_bt(impl_->vehicle->getWheelTransformWS(index));
}

int BusVehicle::wheel_count() const { return impl_->vehicle->getNumWheels(); }

float BusVehicle::steer_angle() const { return impl_->steer; }

BodyId BusVehicle::body() const { return impl_->body; }

const BusDefinition& BusVehicle::definition() const { return impl_->def; }

void BusVehicle::set_kinematic(bool kinematic) { impl_->world.set_kinematic(impl_->body, kinematic); }

void BusVehicle::teleport(const Pose& pose) {
  Impl& m = *impl_;
  m.world.set_pose(m.body, pose);
  m.world.set_velocity(m.body, {});
  m.world.set_angular_velocity(m.body, {});
  m.chassis->clearForces();
  m.vehicle->resetSuspension();
  for (int i = 0; i < wheel_count(); ++i) m.vehicle->updateWheelTransform(i, false);
}

}  // namespace busline
