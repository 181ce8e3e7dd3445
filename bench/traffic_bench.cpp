// The street's step at 10, 50 and 200 vehicles (the road grows with them, so each has the same
// room): its cost should grow in line with the vehicles. The baseline is the least a step of the
// same traffic can do: every lane's vehicles sorted along it, each following the one ahead with
// the same driver model, nothing else looked at (no grid, no lights, crossings, turns or bus).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/traffic/traffic_sim.h"
#include "raw_bullet_world.h"

using namespace busline;

namespace {

constexpr float kStep = 1.0f / 60;
constexpr float kMetresPerVehicle = 40;  // of road per vehicle: both lanes together hold one every 20 m

RoadPlan road_for(int vehicles) {
  RoadPlan p;
  const float length = kMetresPerVehicle * static_cast<float>(vehicles);
  for (float z = 0; z <= length + 1; z += 50) p.centre.push_back({0, 0, z});
  p.density = 0;  // the benchmark places its own, and none come or go
  p.pedestrians = 0;
  p.seed = 11;
  // A junction with lights every 400 m, as a busy level has.
  for (float at = 200; at < length - 100; at += 400) p.junctions.push_back({at, true, 3, 24});
  return p;
}

void fill(TrafficSim& sim, int vehicles) {
  sim.max_vehicles = vehicles;
  const float length = kMetresPerVehicle * static_cast<float>(vehicles);
  for (int k = 0; sim.vehicles().size() < static_cast<size_t>(vehicles) && k < 4 * vehicles; ++k)
    sim.add_vehicle(k % 2, 10 + std::fmod(static_cast<float>(k / 2) * 20.0f + (k % 2) * 7.0f, length - 20), 8, 0);
}

void BM_TrafficStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TrafficSim sim;
  BusOnRoad nobody;
  auto fresh = [&] {
    sim = TrafficSim{};
    sim.build(road_for(n));
    sim.populate(nobody);
    fill(sim, n);
    for (int i = 0; i < 120; ++i) sim.step(kStep, nobody);  // moving, not starting
  };
  fresh();
  int steps = 0;
  for (auto _ : state) {
    // Every few seconds of street a fresh one, before the first vehicles reach the road's end.
    if (++steps % 300 == 0) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    sim.step(kStep, nobody);
    benchmark::DoNotOptimize(sim.vehicles().data());
  }
  state.counters["vehicles"] = static_cast<double>(sim.vehicles().size());
  state.counters["per_vehicle_ns"] = benchmark::Counter(static_cast<double>(sim.vehicles().size()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// The baseline: per lane, vehicles sorted by place; each follows the next with the same model.
void BM_RawLaneFollowing(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  struct Car {
    float s, v;
  };
  const float length = kMetresPerVehicle * static_cast<float>(n);
  std::vector<Car> lanes[2];
  for (int k = 0; k < n; ++k) lanes[k % 2].push_back({std::fmod(static_cast<float>(k / 2) * 20.0f, length), 8});
  const float a = 1.4f, b = 2.2f, T = 1.4f, s0 = 2.5f, v0 = 11.1f, len = 4.3f;
  for (auto _ : state) {
    for (auto& lane : lanes) {
      std::sort(lane.begin(), lane.end(), [](const Car& x, const Car& y) { return x.s < y.s; });
      for (size_t i = 0; i < lane.size(); ++i) {
        Car& c = lane[i];
        float acc = a * (1 - std::pow(c.v / v0, 4.0f));
        if (i + 1 < lane.size()) {
          const float gap = std::max(0.1f, lane[i + 1].s - c.s - len);
          const float want = s0 + c.v * T + c.v * (c.v - lane[i + 1].v) / (2 * std::sqrt(a * b));
          acc -= a * (want / gap) * (want / gap);
        }
        c.v = std::max(0.0f, c.v + acc * kStep);
        c.s = std::fmod(c.s + c.v * kStep, length);
      }
    }
    benchmark::DoNotOptimize(lanes[0].data());
  }
}

BENCHMARK(BM_TrafficStep)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawLaneFollowing)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  raw_bullet::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* n : {"10", "50", "200"}) {
    const double t = reporter.seconds_of(std::string("BM_TrafficStep/") + n);
    const double base = reporter.seconds_of(std::string("BM_RawLaneFollowing/") + n);
    if (t > 0 && base > 0)
      std::printf("%3s vehicles: step %8.2f us, sorted lanes only %7.2f us, ratio %.1f\n", n, t * 1e6, base * 1e6,
                  t / base);
  }
  const double t10 = reporter.seconds_of("BM_TrafficStep/10"), t200 = reporter.seconds_of("BM_TrafficStep/200");
  if (t10 > 0 && t200 > 0)
    std::printf("step per vehicle: %.0f ns at 10, %.0f ns at 200 (20 times the vehicles, %.1f times the time)\n",
                t10 / 10 * 1e9, t200 / 200 * 1e9, t200 / t10);
  return 0;
}
