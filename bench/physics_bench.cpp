// One fixed 1/60 s physics step of a driving scene: a bus circling on a road among 300 static
// boxes and 60 trigger volumes. BulletWorld (with its trigger diffing) against the same world
// made and stepped with plain Bullet calls, so the layer's own cost shows as the difference.
#include "platform/bullet_world.h"
#include "platform/bus_vehicle.h"
#include "engine/physics.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace busline;

constexpr float kDt = 1.0f / 60;
constexpr int kStatics = 300;
constexpr int kTriggers = 60;
constexpr float kSteer = 0.3f;       // rad, constant so both worlds drive the same circle
constexpr float kTopSpeed = 10.0f;   // m/s
constexpr int kWarmupSteps = 120;

// The bus circles around (r, 0, 0) with r = wheelbase / tan(steer), about 20 m.
float circle_radius(const BusTuning& t) { return (t.front_axle_z - t.rear_axle_z) / std::tan(kSteer); }

struct Placement {
  btVector3 pos;
  btVector3 half;
};

// Static boxes in a grid outside the circle; triggers half on the bus's circle (stops and
// checkpoints it drives through), half elsewhere on the road. All sit on the ground.
std::vector<Placement> static_boxes() {
  std::vector<Placement> out;
  for (int i = 0; i < kStatics; ++i) {
    float x = 60.0f + float(i % 20) * 8.0f, z = -60.0f + float(i / 20) * 8.0f;
    out.push_back({{x, 1.0f, z}, {1.5f, 1.0f, 1.5f}});
  }
  return out;
}

std::vector<Placement> trigger_boxes(float radius) {
  std::vector<Placement> out;
  for (int i = 0; i < kTriggers; ++i) {
    if (i < kTriggers / 2) {
      float a = float(i) * 6.2831853f / float(kTriggers / 2);
      out.push_back({{radius - radius * std::cos(a), 1.4f, radius * std::sin(a)}, {1.5f, 1.5f, 1.5f}});
    } else {
      int k = i - kTriggers / 2;
      out.push_back({{-40.0f - float(k % 6) * 10.0f, 1.4f, -30.0f + float(k / 6) * 12.0f}, {2, 1.5f, 2}});
    }
  }
  return out;
}

BusTuning bench_tuning() {
  BusTuning t;
  t.max_steer_angle = kSteer;
  t.steer_angle_at_top_speed = kSteer;
  t.steer_rate = 100;
  t.top_speed = kTopSpeed;
  return t;
}

void BM_BulletWorldStep(benchmark::State& state) {
  BusTuning tuning = bench_tuning();
  BulletWorld world;
  world.add_static({box_shape({400, 0.5f, 400})}, {{0, -0.5f, 0}, {}}, 1);
  uint64_t user = 2;
  for (const Placement& p : static_boxes())
    world.add_static({box_shape({p.half.x(), p.half.y(), p.half.z()})}, {{p.pos.x(), p.pos.y(), p.pos.z()}, {}}, user++);
  for (const Placement& p : trigger_boxes(circle_radius(tuning)))
    world.add_trigger({box_shape({p.half.x(), p.half.y(), p.half.z()})}, {{p.pos.x(), p.pos.y(), p.pos.z()}, {}}, user++);
  BusVehicle bus(world, tuning, {{0, tuning.ride_height(), 0}, {}}, user++);
  // The bus carries one trigger of its own, as the game's does for its doors.
  BodyId door = world.add_trigger({box_shape({0.6f, 1, 0.6f})}, {}, user++);
  world.attach_trigger(door, bus.body(), {{1.6f, 1, 3}, {}});
  bus.set_input({1, 0, 1, false});

  std::vector<TriggerEvent> events;
  for (int i = 0; i < kWarmupSteps; ++i) {
    bus.update(kDt);
    world.step(kDt, events);
  }
  size_t total = 0;
  for (auto _ : state) {
    bus.update(kDt);
    world.step(kDt, events);
    total += events.size();
  }
  benchmark::DoNotOptimize(total);
  state.counters["events/step"] = benchmark::Counter(double(total), benchmark::Counter::kAvgIterations);
}

// ---- The same scene in plain Bullet ----

// Like the bus's own: wheel rays skip the chassis and trigger volumes.
class RawWheelRaycaster : public btVehicleRaycaster {
 public:
  RawWheelRaycaster(btDynamicsWorld* world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      using ClosestRayResultCallback::ClosestRayResultCallback;
      const btCollisionObject* chassis = nullptr;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestRayResultCallback::needsCollision(proxy) && proxy->m_clientObject != chassis;
      }
    };
    Callback cb(from, to);
    cb.chassis = chassis_;
    cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  btDynamicsWorld* world_;
  const btCollisionObject* chassis_;
};

void BM_RawBulletStep(benchmark::State& state) {
  BusTuning t = bench_tuning();
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghost_pairs;
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);

  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btGhostObject*> ghosts;
  auto add_static = [&](const Placement& p) {
    shapes.push_back(std::make_unique<btBoxShape>(p.half));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
    info.m_startWorldTransform.setOrigin(p.pos);
    auto body = std::make_unique<btRigidBody>(info);
    world.addRigidBody(body.get(), btBroadphaseProxy::StaticFilter,
                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    objects.push_back(std::move(body));
  };
  auto add_ghost = [&](const btVector3& half, const btTransform& where) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    auto ghost = std::make_unique<btGhostObject>();
    ghost->setCollisionShape(shapes.back().get());
    ghost->setWorldTransform(where);
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost->setActivationState(DISABLE_DEACTIVATION);
    world.addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
    ghosts.push_back(ghost.get());
    objects.push_back(std::move(ghost));
    return ghosts.back();
  };
  add_static({{0, -0.5f, 0}, {400, 0.5f, 400}});
  for (const Placement& p : static_boxes()) add_static(p);
  for (const Placement& p : trigger_boxes(circle_radius(t))) add_ghost(p.half, btTransform(btQuaternion::getIdentity(), p.pos));

  // The bus: a box raised above the centre of mass, on four raycast wheels.
  auto chassis_box = std::make_unique<btBoxShape>(btVector3(t.chassis_half_extents.x, t.chassis_half_extents.y, t.chassis_half_extents.z));
  auto chassis_shape = std::make_unique<btCompoundShape>(false, 1);
  chassis_shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, t.chassis_lift, 0)), chassis_box.get());
  btVector3 inertia;
  chassis_shape->calculateLocalInertia(t.mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(t.mass, nullptr, chassis_shape.get(), inertia);
  info.m_startWorldTransform.setOrigin(btVector3(0, t.ride_height(), 0));
  btRigidBody chassis(info);
  world.addRigidBody(&chassis, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  chassis.setActivationState(DISABLE_DEACTIVATION);
  btGhostObject* door = add_ghost({0.6f, 1, 0.6f}, btTransform::getIdentity());
  const btTransform door_local(btQuaternion::getIdentity(), btVector3(1.6f, 1, 3));

  RawWheelRaycaster raycaster(&world, &chassis);
  btRaycastVehicle::btVehicleTuning vt;
  vt.m_suspensionStiffness = t.suspension_stiffness;
  vt.m_suspensionCompression = t.damping_compression;
  vt.m_suspensionDamping = t.damping_relaxation;
  vt.m_maxSuspensionTravelCm = t.suspension_max_travel * 100;
  vt.m_frictionSlip = t.friction_slip;
  vt.m_maxSuspensionForce = t.max_suspension_force;
  btRaycastVehicle vehicle(vt, &chassis, &raycaster);
  vehicle.setCoordinateSystem(0, 1, 2);
  for (int i = 0; i < 4; ++i) {
    float x = (i % 2 ? 1 : -1) * t.wheel_half_track, z = i < 2 ? t.front_axle_z : t.rear_axle_z;
    btWheelInfo& w = vehicle.addWheel(btVector3(x, t.suspension_top_y, z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                      t.suspension_rest_length, t.wheel_radius, vt, i < 2);
    w.m_rollInfluence = t.roll_influence;
  }
  world.addAction(&vehicle);

  auto step = [&]() {
    btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
    float v = chassis.getLinearVelocity().dot(forward);
    float engine = v < kTopSpeed ? t.max_engine_force : 0;
    for (int i = 0; i < 4; ++i) {
      vehicle.setSteeringValue(i < 2 ? kSteer : 0, i);
      vehicle.applyEngineForce(i < 2 ? 0 : engine, i);
    }
    door->setWorldTransform(chassis.getWorldTransform() * door_local);
    world.stepSimulation(kDt, 0, kDt);
    int pairs = 0;
    for (const btGhostObject* g : ghosts) pairs += g->getNumOverlappingObjects();
    return pairs;
  };
  for (int i = 0; i < kWarmupSteps; ++i) step();
  long total = 0;
  for (auto _ : state) total += step();
  benchmark::DoNotOptimize(total);
  state.counters["pairs/step"] = benchmark::Counter(double(total), benchmark::Counter::kAvgIterations);

  world.removeAction(&vehicle);
  world.removeRigidBody(&chassis);
  for (auto& o : objects) world.removeCollisionObject(o.get());
}

BENCHMARK(BM_BulletWorldStep);
BENCHMARK(BM_RawBulletStep);

}  // namespace

BENCHMARK_MAIN();
