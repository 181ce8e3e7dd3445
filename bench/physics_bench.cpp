// One fixed 1/60 s physics step of a driving scene: a bus circling a 30 m ring among static boxes
// and trigger volumes, four triggers carried at its wheels as the game's tyres are. BulletWorld
// (the engine's layer, with its trigger diffing) against the raw Bullet baseline of the same
// contents in the same run, at 300 boxes / 60 triggers and 1000 boxes / 200 triggers; the
// ratios print after the table. Before timing, both worlds run the same steps side by side and
// must count the same trigger enters and exits, so the two do the same work.
#include "platform/bullet_world.h"
#include "platform/bus_vehicle.h"
#include "engine/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "raw_bullet_world.h"

namespace {

using namespace busline;

constexpr float kDt = 1.0f / 60;
constexpr int kCarried = 4;  // the tyres

/// The engine's world with the raw world's contents, and the bus driving its ring.
struct EngineWorld {
  BulletWorld world;
  std::unique_ptr<BusVehicle> bus;
  std::vector<TriggerEvent> events;
  long enters = 0, exits = 0;

  EngineWorld(const raw_bullet::Layout& layout, int carried) {
    const BusDefinition tuning = raw_bullet::ring_bus();
    uint64_t user = 1;
    world.add_static({box_shape({500, 0.5f, 500})}, {{0, -0.5f, 0}, {}}, user++);
    for (const raw_bullet::Box& b : layout.statics)
      world.add_static({box_shape({b.hx, b.hy, b.hz})}, {{b.x, b.y, b.z}, {}}, user++);
    for (const raw_bullet::Box& t : layout.triggers)
      world.add_trigger({box_shape({t.hx, t.hy, t.hz})}, {{t.x, t.y, t.z}, {}}, user++);
    bus = std::make_unique<BusVehicle>(world, tuning, Pose{{raw_bullet::kRingRadius, tuning.ride_height(), 0}, {}}, user++);
    for (int i = 0; i < carried; ++i) {
      BodyId tyre = world.add_trigger({sphere_shape(0.6f)}, {}, user++);
      const btVector3 at = raw_bullet::carried_offset(tuning, i);
      world.attach_trigger(tyre, bus->body(), {{at.x(), at.y(), at.z()}, {}});
    }
    bus->set_input({1, 0, -1, false});  // throttle, no brake, full left: round the origin
  }
  ~EngineWorld() { bus.reset(); }  // the bus leaves before its world

  void step() {
    bus->update(kDt);
    world.step(kDt, events);
    for (const TriggerEvent& e : events) {
      enters += e.kind == TriggerEvent::enter;
      exits += e.kind == TriggerEvent::exit;
    }
  }
  float radius() const {
    const Pose p = bus->chassis_pose();
    return std::sqrt(p.pos.x * p.pos.x + p.pos.z * p.pos.z);
  }
};

void BM_BulletWorldStep(benchmark::State& state) {
  EngineWorld w(raw_bullet::make_layout(int(state.range(0)), int(state.range(1))), int(state.range(2)));
  for (int i = 0; i < raw_bullet::kSettleSteps; ++i) w.step();
  const long enters0 = w.enters, exits0 = w.exits;
  for (auto _ : state) w.step();
  state.counters["objects"] = double(w.world.native_world()->getNumCollisionObjects());
  state.counters["enters"] = double(w.enters - enters0);
  state.counters["exits"] = double(w.exits - exits0);
  state.counters["ring_m"] = w.radius();
}

void BM_RawBulletStep(benchmark::State& state) {
  raw_bullet::World world(raw_bullet::make_layout(int(state.range(0)), int(state.range(1))), int(state.range(2)));
  raw_bullet::run(state, world);
}

BENCHMARK(BM_BulletWorldStep)->ArgNames({"boxes", "triggers", "tyres"})->Args({300, 60, kCarried})->Args({1000, 200, kCarried});
// With the tyres (the engine's contents), and without them (the contents of a bare raycast bus world).
BENCHMARK(BM_RawBulletStep)->ArgNames({"boxes", "triggers", "tyres"})->Args({300, 60, kCarried})->Args({1000, 200, kCarried})->Args({300, 60, 0})->Args({1000, 200, 0});

/// Both worlds, the same steps: the same trigger enters and exits, and the bus where it was.
bool same_work(int boxes, int triggers, int steps) {
  const raw_bullet::Layout layout = raw_bullet::make_layout(boxes, triggers);
  EngineWorld engine(layout, kCarried);
  raw_bullet::World raw(layout, kCarried);
  for (int i = 0; i < steps; ++i) {
    engine.step();
    raw.step();
  }
  const bool same = engine.enters == raw.enters() && engine.exits == raw.exits();
  std::printf("same work at %d boxes / %d triggers over %d steps: enters %ld / %ld, exits %ld / %ld, ring %.3f / %.3f m%s\n",
              boxes, triggers, steps, engine.enters, raw.enters(), engine.exits, raw.exits(), double(engine.radius()),
              double(raw.radius()), same ? "" : "   DIFFERENT WORK");
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool same = true;
  for (auto [boxes, triggers] : {std::pair{300, 60}, std::pair{1000, 200}}) same = same_work(boxes, triggers, 3600) && same;
  raw_bullet::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("BM_BulletWorldStep", "BM_RawBulletStep");
  benchmark::Shutdown();
  return same ? 0 : 1;
}
