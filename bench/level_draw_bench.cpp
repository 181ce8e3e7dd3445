// What the driven level asks of the GPU: the driving scene played by the autopilot for a while on
// a level, then the 3D part of its frame planned at 1280x720 as the renderer plans it (culling,
// detail levels, shadow casters; no GL), counting the draw calls its mesh runs make and the
// triangles they draw. The time is the planning's; the counters are the figures to compare
// before and after a change to the models or the scenery.
//   level_draw_bench [--benchmark_filter=...]      (BUSLINE_DRAW_SECONDS=20: seconds driven first)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "engine/script_runner.h"
#include "game/game_setup.h"
#include "game/progress/scene_names.h"
#include "platform/bullet_physics.h"
#include "platform/meshes.h"
#include "platform/platform_components.h"
#include "platform/render_plan.h"
#include "platform/scene_renderer.h"
#include "platform/text_atlas.h"

#include "bench_game.h"

using namespace busline;

namespace {

void BM_LevelDraws(benchmark::State& state, int level, bool night) {
  const auto dir = std::filesystem::temp_directory_path() / ("busline-draw-bench-" + std::to_string(level));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  BenchGame game(dir / "prefs.txt");
  Engine& engine = *game.engine;
  ScriptRunner runner(engine);
  add_game_script_steps(runner);
  const char* secs = std::getenv("BUSLINE_DRAW_SECONDS");
  const std::string n = std::to_string(level);
  std::string script = "set key level " + n + "\nset flag levelselection.lvl" + n + " true\nload gameplay\nframes 2\n";
  if (night) script += "call @gameplay gameplay nightmode\nframes 2\n";
  script += std::string("drive ") + (secs ? secs : "20") + "\n";
  if (runner.run_text(script, "level_draw_bench") != 0) {
    state.SkipWithError(runner.failure().c_str());
    return;
  }
  TextAtlas atlas;
  SceneRenderer renderer(nullptr, &atlas, nullptr);
  FrameDrawList list;
  renderer.build_into(engine.scene(), 1280, 720, 0, list);
  MeshExtents extents{};
  std::array<size_t, kMeshSlotCount> triangles{};
  for (int k = 0; k < kMeshKindCount; ++k) {
    const MeshData full = make_mesh(static_cast<MeshKind>(k)), low = make_mesh(static_cast<MeshKind>(k), MeshDetail::low);
    extents[static_cast<size_t>(k)] = measure_extents(full);
    triangles[slot_of(static_cast<MeshKind>(k), MeshDetail::full)] = full.indices.size() / 3;
    triangles[slot_of(static_cast<MeshKind>(k), MeshDetail::low)] = low.indices.size() / 3;
  }
  MeshPlanner planner;
  MeshPlan plan;
  for (auto _ : state) {
    planner.plan(list, 1280, 720, extents, 0, plan);
    benchmark::DoNotOptimize(plan.instances.data());
  }
  double draws = 0, tris = 0;
  for (const auto* runs : {&plan.spot_lit, &plan.sunlit, &plan.beyond_map, &plan.casters, &plan.blended})
    for (const DrawRun& r : *runs) {
      draws += 1;
      tris += static_cast<double>(r.count * triangles[r.slot]);
    }
  state.counters["draw_calls"] = draws;
  state.counters["triangles"] = tris;
  state.counters["instances"] = static_cast<double>(plan.instances.size());
}

BENCHMARK_CAPTURE(BM_LevelDraws, level6_day, 6, false)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_LevelDraws, level27_day, 27, false)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_LevelDraws, level40_day, 40, false)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_LevelDraws, level9_night, 9, true)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_LevelDraws, level38_night, 38, true)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
