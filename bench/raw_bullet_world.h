#pragma once
// Raw Bullet baseline: the cheapest correct Bullet world for a driving scene's contents, made
// with plain Bullet calls, to set the engine's figures against. It holds what the engine's world
// holds and does the same work in each step:
//  - a static ground box and N static boxes (bounds computed once: nothing static moves);
//  - M level triggers: ghost objects that see only moving bodies and carried triggers, never
//    static bodies nor each other;
//  - K ghost triggers carried by the bus at its wheels (the game's tyres, which tell a kerb or a
//    stop line from the road), seeing the level triggers and the traffic only: a tyre must not
//    report its own bus, which plain group masks give for free as no other dynamic body is there;
//  - V kinematic boxes (the street's vehicles) that the bus meets as solid things, moved along
//    a lane beside the ring each step;
//  - one raycast bus built from the same BusDefinition as the game's, on its four wheels, driven
//    round a 30 m circle through the level triggers with the game's pedal-to-force rule.
// One step is stepSimulation(1/60) plus the trigger contacts: every (trigger, other) pair whose
// narrow phase found the shapes touching, diffed against the last step's pairs into enters and
// exits. The contacts are read once from the dispatcher's manifolds, a handful a step, instead of
// asking every trigger about its overlaps. Wheel rays meet boxes by a slab test (exact, and what
// Bullet's iterative convex cast costs several times over); anything else goes to Bullet's own.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/bus_definition.h"
#include "engine/math.h"

namespace raw_bullet {

inline constexpr float kStep = 1.0f / 60;
inline constexpr float kRingRadius = 30;  ///< m, the bus's driving circle about the origin
inline constexpr float kLaneRadius = 25;  ///< m, the traffic's lane: inside the ring, clear of the boxes

struct Box {
  float x, y, z;     ///< centre, m
  float hx, hy, hz;  ///< half extents, m
};

/// Where a scene's static boxes and triggers stand: boxes anywhere in 200 m × 200 m but off the
/// road (8 m either side of the ring, room for the traffic's lane too), triggers half on the ring
/// (the bus drives through them), half elsewhere.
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

/// The bus both worlds drive: the game's own definition, its full lock made to hold the ring at
/// 40 km/h (wheelbase / tan(lock) = radius).
inline busline::BusDefinition ring_bus() {
  busline::BusDefinition bus;
  const float lock_degrees = std::atan(bus.wheelbase() / kRingRadius) / busline::kDegToRad;
  bus.max_steer_degrees = lock_degrees;
  bus.steer_degrees_at_top_speed = lock_degrees;
  bus.steer_rate_degrees = 100 / busline::kDegToRad;
  bus.top_speed_kmh = 40;
  return bus;
}

/// Where the carried trigger `i` sits in the bus's frame: at the tyres first, then further ones
/// below the body.
inline btVector3 carried_offset(const busline::BusDefinition& bus, int i) {
  const float x = (i % 2) ? -bus.wheel_half_track : bus.wheel_half_track;
  return {x, -0.4f - 0.3f * float(i / 4), (i / 2 % 2) ? bus.rear_axle_z : bus.front_axle_z};
}

/// Where traffic vehicle `i` of `count` is after `t` seconds: spread round the lane at 8 m/s.
inline btTransform mover_pose(int i, int count, double t) {
  const double a = 6.283185307179586 * i / std::max(count, 1) + 8.0 * t / kLaneRadius;
  const btVector3 at(btScalar(kLaneRadius * std::cos(a)), btScalar(0.8), btScalar(kLaneRadius * std::sin(a)));
  return btTransform(btQuaternion(btVector3(0, 1, 0), btScalar(-a)), at);
}

class World {
 public:
  static constexpr int kDynamic = btBroadphaseProxy::DefaultFilter;
  static constexpr int kFixed = btBroadphaseProxy::StaticFilter;
  static constexpr int kKinematic = btBroadphaseProxy::KinematicFilter;
  static constexpr int kLevelTrigger = btBroadphaseProxy::SensorTrigger;
  static constexpr int kCarriedTrigger = btBroadphaseProxy::CharacterFilter;

  World(const Layout& layout, int carried_triggers, int movers = 0, const busline::BusDefinition& bus = ring_bus())
      : bus_(bus), movers_(movers) {
    world_.setGravity(btVector3(0, btScalar(-9.81), 0));
    world_.setForceUpdateAllAabbs(false);
    broadphase_.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs_);
    add_static({500, 0.5f, 500}, {0, -0.5f, 0});
    for (const Box& b : layout.statics) add_static({b.hx, b.hy, b.hz}, {b.x, b.y, b.z});
    for (const Box& t : layout.triggers)
      add_ghost(box({t.hx, t.hy, t.hz}), btTransform(btQuaternion::getIdentity(), btVector3(t.x, t.y, t.z)),
                kLevelTrigger, kDynamic | kKinematic | kCarriedTrigger);
    add_bus();
    for (int i = 0; i < carried_triggers; ++i) {
      shapes_.push_back(std::make_unique<btSphereShape>(btScalar(0.6)));
      const btTransform local(btQuaternion::getIdentity(), carried_offset(bus_, i));
      btGhostObject* g = add_ghost(shapes_.back().get(), chassis_->getWorldTransform() * local, kCarriedTrigger,
                                   kLevelTrigger | kKinematic);
      carried_.push_back({g, local});
    }
    for (int i = 0; i < movers; ++i) add_mover(i);
  }

  ~World() {
    world_.removeAction(vehicle_.get());
    for (int i = world_.getNumCollisionObjects() - 1; i >= 0; --i)
      world_.removeCollisionObject(world_.getCollisionObjectArray()[i]);
  }

  /// One fixed step with the bus on full throttle and full left lock, at most 40 km/h.
  void step() {
    drive();
    time_ += kStep;
    for (int i = 0; i < movers_; ++i) traffic_[size_t(i)]->setWorldTransform(mover_pose(i, movers_, time_));
    for (auto& [ghost, local] : carried_) ghost->setWorldTransform(chassis_->getWorldTransform() * local);
    world_.stepSimulation(kStep, 0, kStep);
    count_trigger_contacts();
  }

  long enters() const { return enters_; }
  long exits() const { return exits_; }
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
  // Every object gets the next id, in the order the engine's world would give them.
  void number(btCollisionObject* o, bool trigger) {
    o->setUserIndex(static_cast<int>(is_trigger_.size()));
    is_trigger_.push_back(trigger);
  }
  void add_static(btVector3 half, btVector3 at) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, box(half));
    info.m_startWorldTransform.setOrigin(at);
    auto body = std::make_unique<btRigidBody>(info);
    number(body.get(), false);
    world_.addRigidBody(body.get(), kFixed, kDynamic);
    objects_.push_back(std::move(body));
  }
  btGhostObject* add_ghost(btCollisionShape* shape, const btTransform& at, int group, int mask) {
    auto ghost = std::make_unique<btGhostObject>();
    ghost->setCollisionShape(shape);
    ghost->setWorldTransform(at);
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    number(ghost.get(), true);
    world_.addCollisionObject(ghost.get(), group, mask);
    btGhostObject* kept = ghost.get();
    objects_.push_back(std::move(ghost));
    return kept;
  }
  void add_mover(int i) {
    // A car: 1.9 m × 1.5 m × 4.3 m.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, box({0.95f, 0.75f, 2.15f}));
    info.m_startWorldTransform = mover_pose(i, movers_, 0);
    auto body = std::make_unique<btRigidBody>(info);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    number(body.get(), false);
    world_.addRigidBody(body.get(), kKinematic, kDynamic | kLevelTrigger | kCarriedTrigger);
    traffic_.push_back(body.get());
    objects_.push_back(std::move(body));
  }
  void add_bus() {
    const busline::BusDefinition& t = bus_;
    // The body box sits chassis_lift above the centre of mass: a compound of one child.
    auto* hull = box({t.half_extents.x, t.half_extents.y, t.half_extents.z});
    auto compound = std::make_unique<btCompoundShape>(false, 1);
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, t.chassis_lift, 0)), hull);
    btCollisionShape* shape = compound.get();
    shapes_.push_back(std::move(compound));
    btVector3 inertia;
    shape->calculateLocalInertia(t.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(t.mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(kRingRadius, t.ride_height(), 0));
    auto body = std::make_unique<btRigidBody>(info);
    chassis_ = body.get();
    number(chassis_, false);
    world_.addRigidBody(chassis_, kDynamic, btBroadphaseProxy::AllFilter);
    chassis_->forceActivationState(DISABLE_DEACTIVATION);
    chassis_->setDeactivationTime(0);
    objects_.push_back(std::move(body));

    btRaycastVehicle::btVehicleTuning vt;
    vt.m_suspensionStiffness = t.suspension_stiffness;
    vt.m_suspensionCompression = t.damping_compression;
    vt.m_suspensionDamping = t.damping_relaxation;
    vt.m_maxSuspensionTravelCm = t.suspension_max_travel * 100.0f;
    vt.m_frictionSlip = t.friction_slip;
    vt.m_maxSuspensionForce = t.max_suspension_force;
    raycaster_.world = &world_;
    raycaster_.chassis = chassis_;
    vehicle_ = std::make_unique<btRaycastVehicle>(vt, chassis_, &raycaster_);
    vehicle_->setCoordinateSystem(0, 1, 2);
    const float xs[4] = {-t.wheel_half_track, t.wheel_half_track, -t.wheel_half_track, t.wheel_half_track};
    const float zs[4] = {t.front_axle_z, t.front_axle_z, t.rear_axle_z, t.rear_axle_z};
    for (int i = 0; i < 4; ++i) {
      btWheelInfo& w = vehicle_->addWheel(btVector3(xs[i], t.suspension_top_y, zs[i]), btVector3(0, -1, 0),
                                          btVector3(-1, 0, 0), t.suspension_rest_length, t.wheel_radius, vt, i < 2);
      w.m_rollInfluence = t.roll_influence;
      w.m_wheelsDampingCompression = t.damping_compression;
      w.m_wheelsDampingRelaxation = t.damping_relaxation;
    }
    vehicle_->resetSuspension();
    for (int i = 0; i < 4; ++i) vehicle_->updateWheelTransform(i, false);
    world_.addAction(vehicle_.get());
  }

  // Full throttle and full left: the wheels turn towards the lock at the steering rate; the
  // drive fades out over the last metre a second below top speed, where rolling drag takes over.
  void drive() {
    const busline::BusDefinition& t = bus_;
    const float v = float(chassis_->getLinearVelocity().dot(chassis_->getWorldTransform().getBasis().getColumn(2)));
    const float max_turn = t.steer_rate_degrees * busline::kDegToRad * kStep;
    steer_ += std::clamp(-1.0f * t.lock_at(v) - steer_, -max_turn, max_turn);
    float engine = 0, brake = 0;
    if (v < -(t.reverse_switch_kmh / 3.6f))
      brake = t.max_brake_force;
    else
      engine = t.max_engine_force * std::clamp(t.top_speed_kmh / 3.6f - v, 0.0f, 1.0f);
    if (engine == 0 && brake == 0) brake = t.rolling_resistance;
    for (int i = 0; i < 4; ++i) {
      vehicle_->setSteeringValue(i < 2 ? steer_ : 0, i);
      vehicle_->applyEngineForce(i < 2 ? 0 : engine, i);
      vehicle_->setBrake(brake * kStep, i);
    }
  }

  void count_trigger_contacts() {
    now_.clear();
    const int n = dispatcher_.getNumManifolds();
    for (int m = 0; m < n; ++m) {
      const btPersistentManifold* pm = dispatcher_.getManifoldByIndexInternal(m);
      const int a = pm->getBody0()->getUserIndex(), b = pm->getBody1()->getUserIndex();
      const bool ta = is_trigger_[size_t(a)], tb = is_trigger_[size_t(b)];
      if (!ta && !tb) continue;
      bool touching = false;
      for (int p = 0; p < pm->getNumContacts() && !touching; ++p) touching = pm->getContactPoint(p).getDistance() < 0;
      if (!touching) continue;
      // The trigger names the pair; of two triggers, the lower id.
      const int trigger = ta && tb ? std::min(a, b) : ta ? a : b, other = trigger == a ? b : a;
      now_.push_back(uint64_t(uint32_t(trigger)) << 32 | uint32_t(other));
    }
    std::sort(now_.begin(), now_.end());
    now_.erase(std::unique(now_.begin(), now_.end()), now_.end());
    size_t i = 0, j = 0;
    while (i < before_.size() || j < now_.size()) {
      if (j == now_.size() || (i < before_.size() && before_[i] < now_[j])) {
        ++exits_;
        ++i;
      } else if (i == before_.size() || now_[j] < before_[i]) {
        ++enters_;
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    before_.swap(now_);
  }

  // The closest solid body on a wheel's ray, the bus itself and triggers skipped.
  struct WheelRays : btVehicleRaycaster {
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;

    struct Closest : btBroadphaseRayCallback {
      btVector3 from, to;
      const btCollisionObject* skip;
      btScalar best = 1;
      const btCollisionObject* hit = nullptr;
      btVector3 normal{0, 1, 0};
      Closest(const btVector3& a, const btVector3& b, const btCollisionObject* self) : from(a), to(b), skip(self) {
        btVector3 dir = b - a;
        const btScalar len = dir.length();
        if (len > 0) dir /= len;
        for (int k = 0; k < 3; ++k) {
          m_rayDirectionInverse[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
          m_signs[k] = m_rayDirectionInverse[k] < 0;
        }
        m_lambda_max = len;
      }
      bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == skip || !o->hasContactResponse()) return true;
        const btTransform& at = o->getWorldTransform();
        if (o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
          // Slabs, in the box's own frame.
          const btTransform inv = at.inverse();
          const btVector3 a = inv * from, d = inv * to - a;
          const btVector3 half = static_cast<const btBoxShape*>(o->getCollisionShape())->getHalfExtentsWithMargin();
          btScalar t_in = 0, t_out = 1, side_in = 0;
          int axis_in = -1;
          for (int k = 0; k < 3; ++k) {
            if (std::fabs(d[k]) < btScalar(1e-12)) {
              if (a[k] < -half[k] || a[k] > half[k]) return true;
              continue;
            }
            const btScalar inv_d = 1 / d[k];
            btScalar t0 = (-half[k] - a[k]) * inv_d, t1 = (half[k] - a[k]) * inv_d, side = -1;
            if (t0 > t1) {
              std::swap(t0, t1);
              side = 1;
            }
            if (t0 > t_in) {
              t_in = t0;
              axis_in = k;
              side_in = side;
            }
            t_out = std::min(t_out, t1);
            if (t_in > t_out) return true;
          }
          if (axis_in >= 0) {
            if (t_in < best) {
              best = t_in;
              hit = o;
              btVector3 n(0, 0, 0);
              n[axis_in] = side_in;
              normal = at.getBasis() * n;
            }
            return true;
          }
        }
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        cb.m_closestHitFraction = best;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), const_cast<btCollisionObject*>(o),
                                        o->getCollisionShape(), at, cb);
        if (cb.hasHit() && cb.m_closestHitFraction < best) {
          best = cb.m_closestHitFraction;
          hit = o;
          normal = cb.m_hitNormalWorld;
        }
        return true;
      }
    };

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
      Closest ray(from, to, chassis);
      world->getBroadphase()->rayTest(from, to, ray);
      if (!ray.hit) return nullptr;
      const btRigidBody* body = btRigidBody::upcast(ray.hit);
      if (!body) return nullptr;
      const btVector3 point = from.lerp(to, ray.best);
      // As floats, the way the game's world hands a hit over.
      result.m_hitPointInWorld = btVector3(float(point.x()), float(point.y()), float(point.z()));
      result.m_hitNormalInWorld = ray.normal.normalized();
      result.m_distFraction = ray.best;
      return const_cast<btRigidBody*>(body);
    }
  };

  busline::BusDefinition bus_;
  int movers_ = 0;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  btGhostPairCallback ghost_pairs_;
  WheelRays raycaster_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::pair<btGhostObject*, btTransform>> carried_;
  std::vector<btRigidBody*> traffic_;
  std::vector<bool> is_trigger_;
  std::vector<uint64_t> before_, now_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  btRigidBody* chassis_ = nullptr;
  float steer_ = 0;
  double time_ = 0;
  long enters_ = 0, exits_ = 0;

 public:
  World(const World&) = delete;
  World& operator=(const World&) = delete;
};

/// Steps a world takes to settle (suspension, speed) before it is timed or compared.
inline constexpr int kSettleSteps = 600;

/// Times raw steps of `world` after it settled.
inline void run(benchmark::State& state, World& world) {
  for (int i = 0; i < kSettleSteps; ++i) world.step();
  const long enters0 = world.enters(), exits0 = world.exits();
  for (auto _ : state) world.step();
  state.counters["objects"] = world.objects();
  state.counters["enters"] = static_cast<double>(world.enters() - enters0);
  state.counters["exits"] = static_cast<double>(world.exits() - exits0);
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
