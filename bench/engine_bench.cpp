// Engine speed: one frame of a large scene, and loading a large scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/scene_loader.h"
#include "engine/type_builder.h"

using namespace busline;

namespace {

/// A component that is updated every frame and does nothing, as most props do between events.
class IdleProp : public Component {
 public:
  int32_t ticks = 0;
  void update() override { ++ticks; }
};

}  // namespace

BUSLINE_COMPONENT(IdleProp) { t.field("ticks", &IdleProp::ticks); }

namespace {

/// Scene text with `objects` objects in groups of ten under roots, `idle` of them with an IdleProp.
std::string big_scene(int objects, int idle) {
  std::ostringstream s;
  s << "{\"objects\": [";
  int made = 0, with_prop = 0;
  for (int root = 0; made < objects; ++root) {
    if (root) s << ",";
    s << "{\"name\": \"R" << root << "\", \"position\": [" << root << ", 0, 0], \"children\": [";
    for (int c = 0; c < 9 && made + 1 < objects; ++c) {
      if (c) s << ",";
      s << "{\"name\": \"C" << c << "\", \"tag\": \"prop\", \"position\": [0, " << c << ", 1]";
      if (with_prop < idle) {
        s << ", \"components\": [{\"type\": \"IdleProp\"}, {\"type\": \"MeshRenderer\", \"color\": [0.5, 0.5, 0.5]}]";
        ++with_prop;
      }
      s << "}";
      ++made;
    }
    s << "]}";
    ++made;
  }
  s << "]}";
  return s.str();
}

struct Fixture {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "busline-bench";
  PrefsStore store{dir / "prefs.txt"};
  RecordingAdService ads;
  LoggingUrlOpener urls;
  Engine engine{EngineServices{&store, &ads, &urls, nullptr, {}, {}}, dir, {"big"}};
};

void BM_FrameOf10000ObjectsWith2000IdleComponents(benchmark::State& state) {
  set_log_quiet(true);
  Fixture f;
  std::string text = big_scene(10000, 2000);
  if (!f.engine.load_text("big", text)) state.SkipWithError("scene refused");
  for (auto _ : state) f.engine.frame();
  state.counters["objects"] = static_cast<double>(f.engine.scene().objects().size());
}
BENCHMARK(BM_FrameOf10000ObjectsWith2000IdleComponents)->Unit(benchmark::kMillisecond);

// The frame must grow with what it runs, linearly: 1k, 10k and 100k objects, a fifth of them
// with a component updated every frame (and a mesh renderer, never visited). "per_component"
// is the frame's time divided by the updated components; at 100k it should stay within 1.5
// times its value at 1k.
void BM_FrameScaling(benchmark::State& state) {
  set_log_quiet(true);
  Fixture f;
  const int objects = static_cast<int>(state.range(0));
  const int idle = objects / 5;
  if (!f.engine.load_text("big", big_scene(objects, idle))) state.SkipWithError("scene refused");
  for (auto _ : state) f.engine.frame();
  state.counters["updated"] = static_cast<double>(f.engine.scene().pass_size(kUpdateCallIn));
  state.counters["per_component"] =
      benchmark::Counter(idle, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameScaling)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Load5000ObjectSceneFile(benchmark::State& state) {
  set_log_quiet(true);
  std::string text = big_scene(5000, 1000);
  for (auto _ : state) {
    SceneLoadResult r = SceneLoader::load_text("big.json", text, "big");
    if (!r.scene) state.SkipWithError("scene refused");
    benchmark::DoNotOptimize(r.scene.get());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Load5000ObjectSceneFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
