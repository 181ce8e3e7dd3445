#pragma once
// Raw Bullet baseline: the cheapest correct Bullet world for a driving scene's contents, made
// with plain Bullet calls, to set the engine's figures against. A static ground box, N static
// boxes, M level triggers (ghost objects that see only moving bodies and carried triggers: never
// static bodies, never each other), K ghost triggers carried by the bus at its wheels (they see
// the level triggers only), and one raycast bus of 9 t on four wheels that drives a 30 m circle
// through the level triggers. Static bounds are computed once, as nothing static moves. One
// step is stepSimulation(1/60) plus reading every trigger's overlaps, as a game would.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace raw_bullet {

inline constexpr float kStep = 1.0f / 60;
inline constexpr float kRingRadius = 30;  ///< m, the bus's driving circle about the origin
inline constexpr float kSteer = -0.25f;   ///< rad, front wheel angle that keeps the raw bus on it

struct Box {
  float x, y, z;     ///< centre, m
  float hx, hy, hz;  ///< half extents, m
};

/// Where a scene's static boxes and triggers stand: boxes anywhere in 200 m × 200 m but off the
/// road (the ring), triggers half on the ring (the bus drives through them), half elsewhere.
struct Layout {
  std::vector<Box> statics;
  std::vector<Box> triggers;
};

inline Layout make_layout(int boxes, int triggers, unsigned seed = 1) {
  Layout l;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-100, 100), size(0.5f, 4), angle(0, 6.2831853f);
  while (static_cast<int>(l.statics.size()) < boxes) {
    const float x = pos(rng), z = pos(rng);
    if (std::fabs(std::sqrt(x * x + z * z) - kRingRadius) < 8) continue;
    const float hx = size(rng), hy = size(rng), hz = size(rng);
    l.statics.push_back({x, hy, z, hx, hy, hz});
  }
  for (int i = 0; i < triggers; ++i) {
    if (i % 2 == 0) {
      const float a = angle(rng);
      l.triggers.push_back({kRingRadius * std::cos(a), 1.5f, kRingRadius * std::sin(a), 2, 1.5f, 2});
    } else {
      const float x = pos(rng), z = pos(rng);
      l.triggers.push_back({x, 1.5f, z, 2, 1.5f, 2});
    }
  }
  return l;
}

class World {
 public:
  static constexpr int kLevelTrigger = btBroadphaseProxy::SensorTrigger;
  static constexpr int kCarriedTrigger = btBroadphaseProxy::CharacterFilter;

  World(const Layout& layout, int carried_triggers) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
    broadphase_.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs_);
    add_static({500, 0.5f, 500}, {0, -0.5f, 0});
    for (const Box& b : layout.statics) add_static({b.hx, b.hy, b.hz}, {b.x, b.y, b.z});
    for (const Box& t : layout.triggers) {
      btTransform at(btQuaternion::getIdentity(), btVector3(t.x, t.y, t.z));
      add_ghost(box({t.hx, t.hy, t.hz}), at, kLevelTrigger, btBroadphaseProxy::DefaultFilter | kCarriedTrigger);
    }
    add_bus();
    // Carried triggers sit round the wheels (tyres first, then further ones along the body).
    for (int i = 0; i < carried_triggers; ++i) {
      const float x = (i % 2) ? -1.1f : 1.1f, z = (i / 2 % 2) ? -3.8f : 3.8f;
      const btVector3 local(x, -0.6f - 0.3f * float(i / 4), z);
      shapes_.push_back(std::make_unique<btSphereShape>(0.6f));
      carried_.push_back({add_ghost(shapes_.back().get(), chassis_->getWorldTransform(), kCarriedTrigger, kLevelTrigger),
                          btTransform(btQuaternion::getIdentity(), local)});
    }
    inside_.assign(ghosts_.size(), 0);
  }

  ~World() {
    world_.removeAction(vehicle_.get());
    for (int i = world_.getNumCollisionObjects() - 1; i >= 0; --i)
      world_.removeCollisionObject(world_.getCollisionObjectArray()[i]);
  }

  /// One fixed step with the bus held on its circle at about 40 km/h.
  void step() {
    for (int i = 0; i < 2; ++i) vehicle_->setSteeringValue(kSteer, i);
    const float speed = vehicle_->getCurrentSpeedKmHour();
    for (int i = 2; i < 4; ++i) vehicle_->applyEngineForce(speed < 40 ? 12000 : 0, i);
    for (auto& [ghost, local] : carried_) ghost->setWorldTransform(chassis_->getWorldTransform() * local);
    world_.stepSimulation(kStep, 1, kStep);
    for (size_t g = 0; g < ghosts_.size(); ++g) {
      const int in = ghosts_[g]->getNumOverlappingObjects() > 0;
      enters_ += in && !inside_[g];
      inside_[g] = in;
    }
  }

  long enters() const { return enters_; }
  int objects() const { return world_.getNumCollisionObjects(); }
  /// Distance of the bus from the circle's centre, m (a check that it drives the ring).
  float radius() const {
    const btVector3 p = chassis_->getWorldTransform().getOrigin();
    return std::sqrt(p.x() * p.x() + p.z() * p.z());
  }

 private:
  btCollisionShape* box(btVector3 half) {
    shapes_.push_back(std::make_unique<btBoxShape>(half));
    return shapes_.back().get();
  }
  void add_static(btVector3 half, btVector3 at) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, box(half));
    info.m_startWorldTransform.setOrigin(at);
    auto body = std::make_unique<btRigidBody>(info);
    world_.addRigidBody(body.get());  // static: its own group, never paired with other statics
    objects_.push_back(std::move(body));
  }
  btGhostObject* add_ghost(btCollisionShape* shape, const btTransform& at, int group, int mask) {
    auto ghost = std::make_unique<btGhostObject>();
    ghost->setCollisionShape(shape);
    ghost->setWorldTransform(at);
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world_.addCollisionObject(ghost.get(), group, mask);
    ghosts_.push_back(ghost.get());
    objects_.push_back(std::move(ghost));
    return ghosts_.back();
  }
  void add_bus() {
    // 2.5 m wide, 2.8 m tall, 11 m long, 9 t.
    const btScalar mass = 9000;
    btCollisionShape* shape = box({1.25f, 1.4f, 5.5f});
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, &motion_, shape, inertia);
    motion_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(kRingRadius, 2.5f, 0)));
    auto body = std::make_unique<btRigidBody>(info);
    chassis_ = body.get();
    chassis_->setActivationState(DISABLE_DEACTIVATION);
    world_.addRigidBody(chassis_);
    objects_.push_back(std::move(body));

    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 30;
    tuning.m_suspensionDamping = 4.4f;
    tuning.m_suspensionCompression = 2.3f;
    tuning.m_frictionSlip = 2;
    tuning.m_maxSuspensionForce = 200000;
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis_, &raycaster_);
    vehicle_->setCoordinateSystem(0, 1, 2);
    world_.addAction(vehicle_.get());
    for (int i = 0; i < 4; ++i) {
      const btScalar x = (i % 2) ? -1.1f : 1.1f, z = (i < 2) ? 3.8f : -3.8f;
      vehicle_->addWheel(btVector3(x, -0.6f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.6f, 0.55f, tuning, i < 2);
    }
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btGhostPairCallback ghost_pairs_;
  btDefaultMotionState motion_;
  // Wheel rays hit solid bodies only: the default raycaster's result callback, told to skip triggers.
  struct SolidRaycaster : btVehicleRaycaster {
    btDynamicsWorld* world;
    explicit SolidRaycaster(btDynamicsWorld* w) : world(w) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter & ~(kLevelTrigger | kCarriedTrigger);
      world->rayTest(from, to, cb);
      if (!cb.hasHit()) return nullptr;
      const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
      if (!body || !body->hasContactResponse()) return nullptr;
      result.m_hitPointInWorld = cb.m_hitPointWorld;
      result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
      result.m_distFraction = cb.m_closestHitFraction;
      return const_cast<btRigidBody*>(body);
    }
  } raycaster_{&world_};
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<btGhostObject*> ghosts_;
  std::vector<std::pair<btGhostObject*, btTransform>> carried_;
  std::vector<int> inside_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  btRigidBody* chassis_ = nullptr;
  long enters_ = 0;
};

/// Times raw steps of `world` after it settled (600 steps: suspension, speed).
inline void run(benchmark::State& state, World& world) {
  for (int i = 0; i < 600; ++i) world.step();
  for (auto _ : state) world.step();
  state.counters["objects"] = world.objects();
  state.counters["enters"] = static_cast<double>(world.enters());
  state.counters["ring_m"] = world.radius();
}

/// Prints the console table as usual, then each engine figure beside its raw baseline's with
/// the ratio, all from this one run. With --benchmark_repetitions the medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      Figure& f = seconds_[plain_name(r.run_name.str())];
      if (median || !f.median) f = {r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit), median};
    }
  }
  /// Seconds a run took (its median when repeated), 0 if it did not run.
  double seconds_of(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second.seconds;
  }
  /// Pairs runs named `engine`… and `raw`… that share the same arguments (the part after the name).
  void print_ratios(const std::string& engine, const std::string& raw) const {
    for (const auto& [name, f] : seconds_) {
      if (name.rfind(engine, 0) != 0) continue;
      auto it = seconds_.find(raw + name.substr(engine.size()));
      if (it == seconds_.end()) continue;
      const double t = f.seconds, base = it->second.seconds;
      std::printf("%-40s %9.2f us   raw Bullet baseline %9.2f us   ratio %.2f%s\n", name.c_str(), t * 1e6, base * 1e6,
                  t / base, f.median ? "   (medians)" : "");
    }
    std::fflush(stdout);
  }

 private:
  struct Figure {
    double seconds = 0;
    bool median = false;
  };
  /// The name without the parts that only say how it was run.
  static std::string plain_name(std::string name) {
    for (const char* part : {"/iterations:", "/repeats:"}) {
      const size_t at = name.find(part);
      if (at == std::string::npos) continue;
      const size_t end = name.find('/', at + 1);
      name.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return name;
  }
  std::map<std::string, Figure> seconds_;
};

}  // namespace raw_bullet
