// The driving scene's two costs that the player feels: loading it (goal: 50 ms or less) and one
// headless frame of its heaviest level while the autopilot drives (goal: 0.5 ms or less), both
// with the real physics world.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "game/game_setup.h"
#include "game/level/autopilot.h"
#include "game/menus/levelselection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"
#include "platform/bullet_physics.h"
#include "platform/platform_components.h"

using namespace busline;

namespace {

/// The longest level, with the most bends, stops and sights along its road.
constexpr int kHeaviestLevel = 40;

struct Game {
  PrefsStore store{std::filesystem::temp_directory_path() / "busline-level-bench-prefs.txt"};
  RecordingAdService ads;
  LoggingUrlOpener urls;
  std::unique_ptr<Engine> engine;

  Game() {
    link_platform_components();
    EngineServices s;
    s.prefs = &store;
    s.ads = &ads;
    s.urls = &urls;
    s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
    engine = std::make_unique<Engine>(std::move(s), scene_directory(), scenes::catalogue());
  }
  bool start_level(int n) {
    for (int k = 1; k <= 40; ++k) *levelselection::level_flag(k) = k == n;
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

void BM_HeaviestLevelFrame(benchmark::State& state) {
  Game game;
  if (!game.start_level(kHeaviestLevel)) {
    state.SkipWithError("scene refused");
    return;
  }
  Autopilot pilot;
  for (auto _ : state) {
    if (game.engine->scene_name() != scenes::Gameplay) {
      state.PauseTiming();
      game.start_level(kHeaviestLevel);
      pilot = Autopilot{};
      state.ResumeTiming();
    }
    pilot.step();
    game.engine->frame();
  }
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

}  // namespace

BENCHMARK_MAIN();
