// The driving scene's two costs that the player feels: loading it (goal: 50 ms or less) and one
// headless frame of its heaviest level while the autopilot drives, both with the real physics
// world. The frame is set against the raw Bullet baseline of the same world (as many static
// colliders, level triggers and carried triggers, one raycast bus), ratio printed after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <btBulletDynamicsCommon.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "game/game_setup.h"
#include "game/level/autopilot.h"
#include "game/menus/level_selection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"
#include "game/traffic/traffic_controller.h"
#include "platform/bullet_physics.h"
#include "platform/platform_components.h"
#include "bench_game.h"
#include "raw_bullet_world.h"

using namespace busline;

namespace {

/// The longest level, with the most bends, stops and sights along its road.
constexpr int kHeaviestLevel = 40;

struct Game : BenchGame {
  Game() : BenchGame(std::filesystem::temp_directory_path() / "busline-level-bench-prefs.txt", true) {}
  bool start_level(int n) {
    for (int k = 1; k <= 40; ++k) *LevelSelection::level_flag(k) = k == n;
    store.set_int(keys::Level, n);
    return engine->load_now(scenes::Gameplay);
  }
};

// As a player meets it: from the level selection (whose small scene goes first) to the
// driving scene built, awake and started.
void BM_LoadDrivingScene(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    state.PauseTiming();
    game.engine->load_now(scenes::LevelSelection);
    state.ResumeTiming();
    if (!game.start_level(kHeaviestLevel)) {
      state.SkipWithError("scene refused");
      return;
    }
    benchmark::DoNotOptimize(game.engine->scene());
  }
}

/// Frames of the heaviest level driven by the autopilot, started again whenever it ends; `quiet`
/// leaves the street's traffic and people out (its object hidden before it starts).
void drive_heaviest_level(benchmark::State& state, bool quiet) {
  Game game;
  auto start = [&] {
    if (!game.start_level(kHeaviestLevel)) return false;
    if (GameObject* t = game.engine->scene().find("/Traffic"); t && quiet) t->set_active(false);
    return true;
  };
  if (!start()) {
    state.SkipWithError("scene refused");
    return;
  }
  Autopilot pilot;
  double vehicles = 0, people = 0;
  for (auto _ : state) {
    if (game.engine->scene_name() != scenes::Gameplay) {
      state.PauseTiming();
      start();
      pilot = Autopilot{};
      state.ResumeTiming();
    }
    pilot.step();
    game.engine->frame();
    if (auto* t = game.engine->scene().find_component<TrafficController>()) {
      vehicles += t->active;
      people += t->people;
    }
  }
  state.counters["vehicles"] = benchmark::Counter(vehicles, benchmark::Counter::kAvgIterations);
  state.counters["people"] = benchmark::Counter(people, benchmark::Counter::kAvgIterations);
}

void BM_HeaviestLevelFrame(benchmark::State& state) { drive_heaviest_level(state, false); }

// The same with the street's traffic and people left out: the frame that traffic is set against.
void BM_QuietHeaviestLevelFrame(benchmark::State& state) { drive_heaviest_level(state, true); }

// What the heaviest level puts in its physics world as it runs, read from Bullet itself: the
// static colliders, level and carried triggers, and the moving bodies (the bus; the street's
// vehicles, kinematic, averaged over the first minute of driving, as they come and go).
struct WorldCensus {
  int statics = 0, level_triggers = 0, carried_triggers = 0, dynamic = 0, kinematic = 0;
};

WorldCensus census(Scene& scene) {
  WorldCensus c;
  auto* physics = dynamic_cast<BulletPhysics*>(scene.physics());
  if (!physics) return c;
  btCollisionObjectArray& objects = physics->world().native_world()->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const int group = objects[i]->getBroadphaseHandle()->m_collisionFilterGroup;
    if (group & btBroadphaseProxy::StaticFilter)
      ++c.statics;
    else if (group & btBroadphaseProxy::SensorTrigger)
      ++c.level_triggers;
    else if (group & btBroadphaseProxy::CharacterFilter)
      ++c.carried_triggers;
    else if (group & btBroadphaseProxy::KinematicFilter)
      ++c.kinematic;
    else
      ++c.dynamic;  // the bus
  }
  return c;
}

void BM_RawHeaviestLevelWorld(benchmark::State& state) {
  Game game;
  if (!game.start_level(kHeaviestLevel)) {
    state.SkipWithError("scene refused");
    return;
  }
  Autopilot pilot;
  WorldCensus c;
  double kinematic = 0;
  constexpr int kCensusFrames = 3600;
  for (int i = 0; i < kCensusFrames && game.engine->scene_name() == scenes::Gameplay; ++i) {
    pilot.step();
    game.engine->frame();
    c = census(game.engine->scene());
    kinematic += c.kinematic;
  }
  c.kinematic = static_cast<int>(std::lround(kinematic / kCensusFrames));
  // The raw world has its own ground, so one static fewer; the bus is its one dynamic body.
  raw_bullet::World world(raw_bullet::make_layout(std::max(0, c.statics - 1), c.level_triggers), c.carried_triggers,
                          c.kinematic);
  raw_bullet::run(state, world);
  state.counters["statics"] = c.statics;
  state.counters["level_trig"] = c.level_triggers;
  state.counters["carried_trig"] = c.carried_triggers;
  state.counters["dynamic"] = c.dynamic;
  state.counters["kinematic"] = c.kinematic;
}

BENCHMARK(BM_LoadDrivingScene)->Unit(benchmark::kMillisecond);

// The same load replacing a driving scene (restart): the old scene's teardown is counted too.
void BM_ReloadDrivingScene(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    if (!game.start_level(kHeaviestLevel)) {
      state.SkipWithError("scene refused");
      return;
    }
    benchmark::DoNotOptimize(game.engine->scene());
  }
}
BENCHMARK(BM_ReloadDrivingScene)->Unit(benchmark::kMillisecond);
// About two minutes of driving: the whole level, stops and cut scenes included.
BENCHMARK(BM_HeaviestLevelFrame)->Unit(benchmark::kMicrosecond)->Iterations(7000);
BENCHMARK(BM_QuietHeaviestLevelFrame)->Unit(benchmark::kMicrosecond)->Iterations(7000);
BENCHMARK(BM_RawHeaviestLevelWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  raw_bullet::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("BM_HeaviestLevelFrame", "BM_RawHeaviestLevelWorld");
  const double busy = reporter.seconds_of("BM_HeaviestLevelFrame"), quiet = reporter.seconds_of("BM_QuietHeaviestLevelFrame");
  if (busy > 0 && quiet > 0)
    std::printf("heaviest level's frame with traffic %.2f us, without %.2f us, ratio %.2f\n", busy * 1e6, quiet * 1e6,
                busy / quiet);
  benchmark::Shutdown();
  return 0;
}
