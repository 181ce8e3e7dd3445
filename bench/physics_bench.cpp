// One fixed 1/60 s physics step of a driving scene: a bus circling a 30 m ring among static boxes
// and trigger volumes, four triggers carried at its wheels as the game's tyres are. BulletWorld
// (the engine's layer, with its trigger diffing) against the raw Bullet baseline of the same
// contents in the same run, at 300 boxes / 60 triggers and 1000 boxes / 200 triggers; the
// ratios print after the table.
#include "platform/bullet_world.h"
#include "platform/bus_vehicle.h"
#include "engine/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "raw_bullet_world.h"

namespace {

using namespace busline;

constexpr float kDt = 1.0f / 60;
constexpr int kCarried = 4;  // the tyres

void BM_BulletWorldStep(benchmark::State& state) {
  const raw_bullet::Layout layout = raw_bullet::make_layout(int(state.range(0)), int(state.range(1)));
  BusDefinition tuning;
  // Full lock holds the ring: wheelbase / tan(angle) = radius, at about 40 km/h.
  const float lock_degrees = std::atan(tuning.wheelbase() / raw_bullet::kRingRadius) / kDegToRad;
  tuning.max_steer_degrees = lock_degrees;
  tuning.steer_degrees_at_top_speed = lock_degrees;
  tuning.steer_rate_degrees = 100 / kDegToRad;
  tuning.top_speed_kmh = 40;

  BulletWorld world;
  uint64_t user = 1;
  world.add_static({box_shape({500, 0.5f, 500})}, {{0, -0.5f, 0}, {}}, user++);
  for (const raw_bullet::Box& b : layout.statics)
    world.add_static({box_shape({b.hx, b.hy, b.hz})}, {{b.x, b.y, b.z}, {}}, user++);
  for (const raw_bullet::Box& t : layout.triggers)
    world.add_trigger({box_shape({t.hx, t.hy, t.hz})}, {{t.x, t.y, t.z}, {}}, user++);
  BusVehicle bus(world, tuning, {{raw_bullet::kRingRadius, tuning.ride_height(), 0}, {}}, user++);
  for (int i = 0; i < kCarried; ++i) {
    BodyId tyre = world.add_trigger({sphere_shape(0.6f)}, {}, user++);
    const float x = (i % 2) ? -tuning.wheel_half_track : tuning.wheel_half_track;
    world.attach_trigger(tyre, bus.body(), {{x, -0.4f, i < 2 ? tuning.front_axle_z : tuning.rear_axle_z}, {}});
  }
  bus.set_input({1, 0, -1, false});  // throttle, no brake, full left: round the origin

  std::vector<TriggerEvent> events;
  for (int i = 0; i < 600; ++i) {
    bus.update(kDt);
    world.step(kDt, events);
  }
  long enters = 0;
  for (auto _ : state) {
    bus.update(kDt);
    world.step(kDt, events);
    for (const TriggerEvent& e : events) enters += e.kind == TriggerEvent::enter;
  }
  const Pose p = bus.chassis_pose();
  state.counters["objects"] = double(world.native_world()->getNumCollisionObjects());
  state.counters["enters"] = double(enters);
  state.counters["ring_m"] = std::sqrt(p.pos.x * p.pos.x + p.pos.z * p.pos.z);
}

void BM_RawBulletStep(benchmark::State& state) {
  raw_bullet::World world(raw_bullet::make_layout(int(state.range(0)), int(state.range(1))), kCarried);
  raw_bullet::run(state, world);
}

BENCHMARK(BM_BulletWorldStep)->ArgNames({"boxes", "triggers"})->Args({300, 60})->Args({1000, 200});
BENCHMARK(BM_RawBulletStep)->ArgNames({"boxes", "triggers"})->Args({300, 60})->Args({1000, 200});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  raw_bullet::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("BM_BulletWorldStep", "BM_RawBulletStep");
  benchmark::Shutdown();
  return 0;
}
