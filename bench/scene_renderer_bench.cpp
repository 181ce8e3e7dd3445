// Cost of turning a scene into the renderer's draw list each frame (no GL): the walk over every
// object, world matrices, the newest camera, lights and the canvas. It must stay a small part of
// a 16 ms frame on the game's largest scene.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "engine/prefs_store.h"
#include "game/game_setup.h"
#include "game/progress/scene_names.h"
#include "platform/bullet_physics.h"
#include "platform/platform_components.h"
#include "platform/scene_renderer.h"
#include "platform/text_atlas.h"

#include "bench_game.h"

using namespace busline;

namespace {

void BM_BuildDrawList(benchmark::State& state, const char* scene) {
  BenchGame game(std::filesystem::temp_directory_path() / "busline-bench-prefs.txt");
  Engine& engine = *game.engine;
  if (!engine.load_now(scene)) {
    state.SkipWithError("scene refused");
    return;
  }
  engine.frame();
  TextAtlas atlas;
  SceneRenderer renderer(nullptr, &atlas, nullptr);
  FrameDrawList list;
  for (auto _ : state) {
    renderer.build_into(engine.scene(), 1280, 720, 0, list);
    benchmark::DoNotOptimize(list.meshes.data());
  }
  state.counters["meshes"] = static_cast<double>(list.meshes.size());
  state.counters["canvas_items"] = static_cast<double>(list.canvas.size());
}

BENCHMARK_CAPTURE(BM_BuildDrawList, testdrive, scenes::TestDrive)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildDrawList, LevelController, scenes::Gameplay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
