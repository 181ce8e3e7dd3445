// Replays: what recording costs each step (goal: under 1 µs), and how big a 10-minute run is and
// how long it takes to load (goals: at most 200 KB, under 50 ms). Recording is timed as the
// difference between a frame of a scene with a driven bus with the recorder watching and the same
// frame without it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs_store.h"
#include "engine/replay.h"
#include "engine/replay_session.h"

using namespace busline;

namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Controls", "components": [{"type": "Canvas"}]},
  {"name": "Bus", "components": [{"type": "Rigidbody", "mass": 9000}, {"type": "Vehicle", "controls": "/Controls"}]}
]})";

struct Fixture {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "busline-replay-bench";
  PrefsStore store{dir / "prefs.txt"};
  RecordingAdService ads;
  LoggingUrlOpener urls;
  Engine engine{EngineServices{&store, &ads, &urls, nullptr, {}, {}}, dir, {"drive"}};
  Vehicle* bus = nullptr;
  Fixture() {
    set_log_quiet(true);
    engine.load_text("drive", kScene);
    bus = engine.scene().find_component<Vehicle>();
    bus->autopilot = true;
  }
};

/// A driver's pedals and wheel at step `i`: the wheel wanders, the pedals come and go.
void drive_at(Vehicle& v, uint64_t i) {
  v.input.steer = 0.6f * std::sin(static_cast<float>(i) * 0.01f);
  v.input.throttle = (i / 300) % 3 == 0 ? 0 : 0.5f + 0.5f * std::sin(static_cast<float>(i) * 0.003f);
  v.input.brake = (i / 300) % 3 == 0 ? 0.3f : 0;
}

/// One frame (one physics step) of a scene with a driven bus whose pedals and wheel move every
/// step, with the recorder watching (`record`) or without it: the difference is what recording
/// costs a step.
void frame_with(benchmark::State& state, bool record) {
  Fixture f;
  ReplayHooks hooks;
  hooks.records = [](const Scene&) { return true; };
  std::unique_ptr<ReplayRecorder> recorder;
  if (record) {
    recorder = std::make_unique<ReplayRecorder>(f.engine, hooks, "bench");
    recorder->scene_built(true);
  }
  uint64_t i = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    drive_at(*f.bus, i++);
    f.engine.frame();
    // A 10-minute level at a time, as a level would be: the recording starts over.
    if (recorder && i % 36000 == 0) {
      bytes = recorder->frame_bytes();
      recorder->scene_built(true);
    }
  }
  if (recorder && bytes) state.counters["bytes_per_step"] = static_cast<double>(bytes) / 36000.0;
}

void BM_FrameRecorded(benchmark::State& state) { frame_with(state, true); }
BENCHMARK(BM_FrameRecorded);

/// The baseline: the same frame, nothing recorded.
void BM_FrameNotRecorded(benchmark::State& state) { frame_with(state, false); }
BENCHMARK(BM_FrameNotRecorded);

/// A 10-minute run of a player at `hz` frames a second: the wheel and pedals move every frame
/// (the heaviest kind of input), window frame lengths jitter.
std::string ten_minute_replay(int hz) {
  Replay r;
  r.game_version = "bench";
  r.scene = "gameplay";
  for (int i = 0; i < 40; ++i) r.start_keys.emplace_back("l" + std::to_string(i + 1), 1);
  r.end_keys = r.start_keys;
  std::mt19937 rng(7);
  FrameUnits units;
  std::uniform_real_distribution<double> jitter(-0.0004, 0.0004);
  Vehicle v;
  double accumulator = 0;
  DriveInput q;
  for (int i = 0; i < 600 * hz; ++i) {
    ReplayFrame f;
    f.dt_units = hz == 60 ? 64 : units.units(1.0 / hz + jitter(rng));
    f.driving = true;
    // As the recorder does: a frame that runs no physics step keeps the pedals as they were.
    accumulator += f.dt_units * kReplayTimeUnit;
    if (accumulator + 1e-9 >= 1.0 / 60) {
      while (accumulator + 1e-9 >= 1.0 / 60) accumulator -= 1.0 / 60;
      drive_at(v, static_cast<uint64_t>(i) * 60 / static_cast<uint64_t>(hz));
      q = drive_input_quantized(v.input);
    }
    f.throttle = static_cast<int16_t>(std::lround(q.throttle * kDriveInputSteps));
    f.brake = static_cast<int16_t>(std::lround(q.brake * kDriveInputSteps));
    f.steer = static_cast<int16_t>(std::lround(q.steer * kDriveInputSteps));
    r.frames.push_back(f);
  }
  return serialize_replay(r);
}

void BM_LoadTenMinuteReplay(benchmark::State& state) {
  const std::string bytes = ten_minute_replay(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string why;
    auto r = parse_replay(bytes, "bench", &why);
    if (!r) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_LoadTenMinuteReplay)->Arg(60)->Arg(144)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
