// Busline: a bus-driving game. Opens a window, or runs headless for tests and scripted runs.
#include <CLI/CLI.hpp>

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/i18n.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/replay.h"
#include "engine/replay_session.h"
#include "engine/script_runner.h"
#include "engine/stop_signal.h"
#include "engine/settings.h"
#include "game/game_setup.h"
#include "game/driving/driving_score.h"
#include "game/level/autopilot.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/menus/mode_selection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"
#include "game/replay/replay_keeper.h"
#include "game/score/comfort_rules.h"
#include "platform/bullet_physics.h"
#include "platform/desktop_app.h"
#include "platform/platform_components.h"
#include "platform/sdl_window.h"

// Sanitizer builds: the system's graphics and audio libraries keep some allocations until the
// process ends by design; they are not ours to fix, so the leak checker is told to ignore them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:_dri.so\nleak:libLLVM\nleak:libX11.so\nleak:libGLX_mesa.so\nleak:libglapi.so\n"
         "leak:libSDL2\nleak:libpulse\nleak:libasound\n";
}

namespace {

// Exit codes, the same for every way of running.
constexpr int kExitOk = 0;
// Taken while the program's statics start, so the first-frame time covers the whole start-up.
const auto g_process_start = std::chrono::steady_clock::now();

constexpr int kExitFailed = 1;        ///< a script step failed, or the autopilot's level failed
constexpr int kExitUsage = 2;         ///< bad command line
constexpr int kExitSceneRefused = 3;  ///< a scene file did not load
constexpr int kExitNotSaved = 4;      ///< progress could not be saved
constexpr int kExitFolderInUse = 5;   ///< another running instance owns the data folder
constexpr int kExitReplayRefused = 6; ///< a replay file was refused (damaged, too large, another version)

constexpr long long kMaxFrames = 100'000'000;  ///< about 19 days at 60 frames a second
constexpr double kMaxSeconds = 1'000'000;      ///< about 11 days

struct Options {
  bool headless = false;
  long long frames = -1;
  double seconds = -1;
  std::string frames_text;     ///< as given, checked after parsing
  std::string seconds_text;
  std::string autopilot_text;
  std::string script;
  std::string scene = busline::scenes::Startup;
  std::string data_dir;
  std::string screenshot;
  bool mute = false;
  bool verbose = false;
  bool fps = false;
  std::string frame_trace;  ///< --frame-trace: a line per window frame to this file
  std::string size = "1280x720";
  std::string lang;  ///< --lang: the language of the texts for this run
  bool size_given = false;  ///< --size was on the command line (it overrides the settings)
  bool no_vsync = false;
  bool show_volumes = false;  ///< draw the collider volumes (F3 toggles them in the window)
  int autopilot = 0;
  bool night = false;  ///< the autopilot's level starts by night
  std::string replay;  ///< a replay file to play back
  std::string record;  ///< with --autopilot: where to write the run's replay
};

/// "1280x720" as a width and height of 64..16384 pixels.
std::optional<std::pair<int, int>> parse_size(const std::string& s) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x') return std::nullopt;
  if (w < 64 || h < 64 || w > 16384 || h > 16384) return std::nullopt;
  return std::pair{w, h};
}

/// A whole decimal number from `low` to `high`, nothing else around it.
std::optional<long long> parse_whole(const std::string& s, long long low, long long high) {
  if (s.empty() || s.size() > 19) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v < low || v > high) return std::nullopt;
  return v;
}

/// A finite decimal number from `low` to `high` (no "nan", "inf" or hexadecimal forms).
std::optional<double> parse_seconds(const std::string& s, double low, double high) {
  if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v) || v < low || v > high) return std::nullopt;
  return v;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "busline: %s\nRun with --help for more information.\n", message.c_str());
  return kExitUsage;
}

/// Sanitizer builds: keeps the software GL driver mapped after its last context, so the leak
/// checker can name it (and skip it by the suppressions above) instead of failing on "unknown module".
void keep_gl_driver_loaded() {
#if defined(__SANITIZE_ADDRESS__)
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
#endif
}

/// What a run without a window needs: recording ads, a logging opener, Bullet physics, and (when
/// `record`) the replay recorder, which keeps each level's best run beside the save.
struct HeadlessRuntime {
  busline::RecordingAdService ad_service;
  busline::LoggingUrlOpener opener;
  busline::Engine engine;
  std::unique_ptr<busline::ReplayRecorder> recorder;

  explicit HeadlessRuntime(busline::PrefsStore& store, bool record = true)
      : engine(services(store), busline::scene_directory(), busline::scenes::catalogue()) {
    // A stop signal ends the frame loops (frames, wait, drive) like a quit.
    engine.on_input = [this] {
      if (busline::stop_signal()) engine.request_quit();
    };
    if (record)
      recorder = std::make_unique<busline::ReplayRecorder>(
          engine, busline::game_replay_hooks(store.path().parent_path()), busline::game_version());
  }

 private:
  busline::EngineServices services(busline::PrefsStore& store) {
    busline::EngineServices s;
    s.prefs = &store;
    s.ads = &ad_service;
    s.urls = &opener;
    s.make_physics = [](busline::Scene&) { return std::make_unique<busline::BulletPhysics>(); };
    return s;
  }
};

/// The exit code of a headless run that ended with `rc`: saves what is left (a failed save
/// outranks every other outcome, since the player would lose progress) and names a stop signal.
int finish_headless(busline::Engine& engine, busline::PrefsStore& store, int rc) {
  using namespace busline;
  if (!finish_saving(engine, store)) {
    std::fprintf(stderr, "busline: progress could not be saved: %s\n", store.last_error().c_str());
    return kExitNotSaved;
  }
  // A settings change is the player's too: one that could not be saved is told the same way.
  if (SettingsStore* settings = settings_store(); settings && !settings->flush()) {
    std::fprintf(stderr, "busline: settings could not be saved: %s\n", settings->last_error().c_str());
    return kExitNotSaved;
  }
  if (const int sig = stop_signal()) {
    std::fprintf(stderr, "busline: stopped by %s; progress saved\n", signal_name(sig));
    return 128 + sig;
  }
  return rc;
}

int run_headless(const Options& opt, busline::PrefsStore& store) {
  using namespace busline;
  HeadlessRuntime runtime(store);
  Engine& engine = runtime.engine;
  if (!engine.load_now(opt.scene)) return kExitSceneRefused;
  int rc = kExitOk;
  if (!opt.script.empty()) {
    ScriptRunner runner(engine);
    add_game_script_steps(runner);
    rc = runner.run_file(opt.script);
    if (rc != 0) std::fprintf(stderr, "%s\n", runner.failure().c_str());
  } else {
    long long frames = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long long>(opt.seconds * 60 + 0.5) : 600;
    for (long long i = 0; i < frames && !engine.quit_requested(); ++i) engine.frame();
  }
  if (rc == 0 && engine.any_load_failed()) rc = kExitSceneRefused;
  rc = finish_headless(engine, store, rc);
  // A screenshot of a headless run needs a display; the run itself never touches one.
  if (!opt.screenshot.empty()) {
    std::string error;
    keep_gl_driver_loaded();
    if (!SdlWindow::has_display())
      std::fprintf(stderr, "busline: no display for --screenshot; none written\n");
    else if (!screenshot_scene(engine.scene(), opt.screenshot, 1280, 720, &error))
      std::fprintf(stderr, "busline: screenshot failed: %s\n", error.c_str());
  }
  return rc;
}

/// What the mode and level buttons leave behind for the driving scene to start `level`.
void start_level_flags(int level, busline::PrefsStore& store) {
  using namespace busline;
  ModeSelection::clear_modes();
  bool* modes[4] = {&ModeSelection::mode1_chosen, &ModeSelection::mode2_chosen, &ModeSelection::mode3_chosen, &ModeSelection::mode4_chosen};
  *modes[(level - 1) / 10] = true;
  *LevelSelection::level_flag(level) = true;
  store.set_int(keys::Level, level);
}

/// Presses the level's NIGHT button, once its controller has started; false until then.
bool switch_to_night() {
  busline::LevelController* level = busline::LevelController::instance.get();
  if (!level) return false;
  level->switch_to_night();
  return true;
}

/// Plays level `level` as the level selection starts it, with the autopilot at the wheel, until the
/// result screen: 0 when it was completed, 1 when it failed or ran out of time, 3 when it did not
/// load, 4 when the result could not be saved.
int run_autopilot(int level, bool night, const std::string& record, busline::PrefsStore& store) {
  using namespace busline;
  HeadlessRuntime runtime(store);
  Engine& engine = runtime.engine;
  start_level_flags(level, store);
  if (!engine.load_now(scenes::Gameplay)) return kExitSceneRefused;
  if (night) {
    engine.frame();  // the level controller starts in the first frame
    switch_to_night();
  }
  const int32_t points_before = store.get_int(keys::Points);
  double seconds = 0;
  std::string why = drive_level(engine, 600, &seconds);
  // Let the result screen start (it pays the points and advances the level), then save.
  for (int i = 0; i < 3 && !engine.quit_requested(); ++i) engine.frame();
  const int rc = finish_headless(engine, store, engine.any_load_failed() ? kExitSceneRefused : why.empty() ? kExitOk : kExitFailed);
  if (rc == kExitNotSaved) {
    std::printf("level %d %s in %.1f s, but the result was NOT saved\n", level, why.empty() ? "completed" : "failed",
                seconds);
  } else {
    std::printf("level %d %s in %.1f s; Points %d -> %d; level key %d\n", level, why.empty() ? "completed" : "FAILED",
                seconds, points_before, store.get_int(keys::Points), store.get_int(keys::Level));
    if (!why.empty()) std::printf("%s\n", why.c_str());
    const ComfortTally& comfort = current_comfort();
    const ComfortPeaks& peaks = current_peaks();
    std::printf("comfort %d / 100, %d stars; strongest: %.2f m/s² speeding up, %.2f braking, %.2f sideways, "
                "jerk %.1f m/s³, door %.2f m from a stop's marker\n",
                comfort.score(), why.empty() ? comfort.stars() : 0, peaks.acceleration, peaks.deceleration,
                peaks.lateral, peaks.jerk, peaks.stop_m);
    if (comfort.score() < 100) std::printf("  %s\n", comfort.breakdown().c_str());
  }
  std::printf("driving score: %s\n", DrivingScore::last_summary().c_str());
  if (!record.empty()) {
    std::string error;
    if (!last_replay()) {
      std::fprintf(stderr, "busline: --record: the run left no replay\n");
      if (rc == kExitOk) return kExitFailed;
    } else if (!save_replay_file(record, *last_replay(), &error)) {
      std::fprintf(stderr, "busline: --record: %s\n", error.c_str());
      if (rc == kExitOk) return kExitFailed;
    }
  }
  std::fflush(stdout);
  return rc;
}

/// Plays a replay file back headless on a scratch save of its own (the player's is never
/// touched) and checks that it ends as recorded: 0 the same, 1 it diverges, 6 the file was refused.
int check_replay(const std::string& path) {
  using namespace busline;
  std::string error;
  auto replay = load_replay_file(path, game_version(), &error);
  if (!replay) {
    std::fprintf(stderr, "busline: replay refused: %s\n", error.c_str());
    return kExitReplayRefused;
  }
  std::error_code ec;
  std::string scratch_template = (std::filesystem::temp_directory_path(ec) / "busline-replay-XXXXXX").string();
  if (!mkdtemp(scratch_template.data())) {
    std::fprintf(stderr, "busline: no scratch folder for the replay: %s\n", std::strerror(errno));
    return kExitFailed;
  }
  const std::filesystem::path scratch = scratch_template;
  int rc = kExitOk;
  {
    PrefsStore store(scratch / "prefs.txt");
    HeadlessRuntime runtime(store, false);
    ReplayPlayer player(runtime.engine, *replay, game_replay_hooks({}));
    if (!player.begin(store, &error)) {
      std::fprintf(stderr, "busline: replay refused: %s: %s\n", path.c_str(), error.c_str());
      rc = kExitReplayRefused;
    } else {
      while (player.step() && !runtime.engine.quit_requested()) {
      }
      const std::vector<std::string> diffs = player.differences(store);
      const char* outcome = replay->outcome == Replay::completed ? "completed" : replay->outcome == Replay::failed ? "failed" : "unfinished";
      std::printf("replay %s: level %d %s, %d stars, %zu frames (%.1f s): %s\n", path.c_str(), replay->level, outcome,
                  replay->stars, replay->frames.size(), replay->seconds(), diffs.empty() ? "the same result" : "DIVERGES");
      for (const std::string& d : diffs) std::printf("  %s\n", d.c_str());
      rc = diffs.empty() ? kExitOk : kExitFailed;
    }
  }
  std::filesystem::remove_all(scratch, ec);
  std::fflush(stdout);
  return rc;
}

/// Plays a replay file in the window (on a scratch save of its own) until its end or Escape.
int watch_replay_window(const Options& opt) {
  using namespace busline;
  std::string error;
  auto replay = load_replay_file(opt.replay, game_version(), &error);
  if (!replay) {
    std::fprintf(stderr, "busline: replay refused: %s\n", error.c_str());
    return kExitReplayRefused;
  }
  std::error_code ec;
  std::string scratch = (std::filesystem::temp_directory_path(ec) / "busline-replay-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::fprintf(stderr, "busline: no scratch folder for the replay: %s\n", std::strerror(errno));
    return kExitFailed;
  }
  int rc = kExitOk;
  {
    PrefsStore store(std::filesystem::path(scratch) / "prefs.txt");
    keep_gl_driver_loaded();
    DesktopOptions d;
    d.scene_dir = scene_directory();
    d.catalogue = scenes::catalogue();
    d.scene = scenes::FailComplete;  // a quiet scene behind the replay
    d.mute = opt.mute;
    d.vsync = !opt.no_vsync;
    d.max_fps = opt.no_vsync ? 0 : 60;
    d.show_volumes = opt.show_volumes;
    if (auto size = parse_size(opt.size)) std::tie(d.width, d.height) = *size;
    d.frames = opt.frames >= 0 ? opt.frames : -1;
    d.screenshot = opt.screenshot;
    d.quit_after_watch = true;
    d.frame_trace = opt.frame_trace;
    d.take_watch = [&replay, given = false]() mutable -> std::optional<WatchPlan> {
      if (given) return std::nullopt;
      given = true;
      return WatchPlan{*replay, game_replay_hooks({}), keep_game_state()};
    };
    DesktopApp app(store, d);
    rc = app.run();
  }
  std::filesystem::remove_all(scratch, ec);
  return rc;
}

int run_window(const Options& opt, busline::PrefsStore& store) {
  using namespace busline;
  keep_gl_driver_loaded();
  DesktopOptions d;
  d.scene_dir = scene_directory();
  d.catalogue = scenes::catalogue();
  d.scene = opt.scene;
  d.music_scenes = {scenes::MainMenu, scenes::CarSelection, scenes::ModeSelection, scenes::LevelSelection,
                    scenes::Settings};
  d.music_after_jingle = {scenes::FailComplete};
  d.frames = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long long>(opt.seconds * 60 + 0.5) : -1;
  d.screenshot = opt.screenshot;
  if (!d.screenshot.empty() && d.frames < 0) d.frames = 120;  // a screenshot needs a last frame
  d.mute = opt.mute;
  // Every level played in the window is recorded; its best run is kept beside the save.
  d.make_tap = [data = store.path().parent_path()](Engine& engine) -> std::unique_ptr<EngineTap> {
    return std::make_unique<ReplayRecorder>(engine, game_replay_hooks(data), game_version());
  };
  // The result screen's WATCH REPLAY: the run just played, in the window.
  d.take_watch = []() -> std::optional<WatchPlan> {
    if (!take_watch_request() || !last_replay()) return std::nullopt;
    return WatchPlan{*last_replay(), game_replay_hooks({}), keep_game_state()};
  };
  d.vsync = !opt.no_vsync;
  d.max_fps = opt.no_vsync ? 0 : 60;  // --no-vsync asks for every frame the machine can draw
  d.frame_trace = opt.frame_trace;
  d.show_volumes = opt.show_volumes;
  // The settings' window, unless the command line asks for a size of its own.
  if (const SettingsStore* settings = settings_store()) {
    d.fullscreen = settings->get().fullscreen;
    if (!opt.size_given) std::tie(d.width, d.height) = std::pair{settings->get().window_width, settings->get().window_height};
  }
  if (opt.size_given)
    if (auto size = parse_size(opt.size)) std::tie(d.width, d.height) = *size;
  // --autopilot with a window: the level plays on screen until its result screen shows.
  std::unique_ptr<Autopilot> pilot;
  if (opt.autopilot > 0) {
    start_level_flags(opt.autopilot, store);
    d.scene = scenes::Gameplay;
    pilot = std::make_unique<Autopilot>();
    d.before_frame = [&pilot, night_pending = opt.night](Engine& engine) mutable {
      if (engine.scene_name() == scenes::FailComplete || engine.any_load_failed()) return false;
      // The level pauses when its window loses focus, for a player to come back to; the autopilot
      // plays on (another window opening on the same display once held it paused for good).
      engine.input().focus_lost = false;
      if (night_pending) night_pending = !switch_to_night();
      pilot->step();
      return true;
    };
  }
  DesktopApp app(store, d);
  int rc = app.run();
  // For finding hitches: every frame's wall-clock seconds, one a line, in the order drawn.
  if (const char* path = std::getenv("BUSLINE_FRAME_TIMES"); path && *path)
    if (std::FILE* f = std::fopen(path, "w")) {
      for (float s : app.stats().frame_seconds) std::fprintf(f, "%.5f\n", s);
      std::fclose(f);
    }
  if (pilot && rc == 0 && !LevelController::complete) rc = 1;
  if (opt.verbose || opt.fps) {
    std::printf("busline: %lld frames in %.2f s, %.1f frames a second\n", app.stats().frames, app.stats().seconds,
                app.stats().fps());
    if (pilot)
      std::printf("busline: level %d %s; fps min %.1f median %.1f\n", opt.autopilot,
                  LevelController::complete ? "completed" : "not completed", app.stats().min_fps(), app.stats().median_fps());
    if (pilot) std::printf("busline: driving score: %s\n", DrivingScore::last_summary().c_str());
    if (app.stats().frames > 0)
      std::printf("busline: slowest second %.1f fps (after the first two); first frame on screen %.3f s after start\n",
                  app.stats().slowest_second_fps(),
                  std::chrono::duration<double>(app.stats().first_shown - g_process_start).count());
  }
  std::fflush(stdout);
  return rc;
}

/// The command line's options and flags, written into `opt` as CLI11 parses them.
void add_options(CLI::App& app, Options& opt) {
  app.set_version_flag("--version", std::string("busline ") + BUSLINE_VERSION);
  app.add_flag("--headless", opt.headless, "Run without a window or sound, at a fixed 1/60 s frame");
  auto* frames = app.add_option("--frames", opt.frames_text, "Frames to run, then quit (a window run then steps a fixed 1/60 s)")
                     ->type_name("N");
  app.add_option("--seconds", opt.seconds_text, "Game seconds to run, then quit")->type_name("S")->excludes(frames);
  app.add_option("--script", opt.script, "Run a script of steps (headless)")->check(CLI::ExistingFile);
  app.add_option("--scene", opt.scene, "Scene to start with");
  app.add_option("--data-dir", opt.data_dir, "Folder of the saved progress and settings");
  app.add_option("--screenshot", opt.screenshot, "Write a PNG of the last frame (window: after --frames N, default 120)");
  app.add_option("--lang", opt.lang, "Language of the texts (en, de, es, pt_BR, ru, tr); default: the settings' "
                 "choice, else the system's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); headless runs: English")
      ->type_name("CODE");
  app.add_flag("--mute", opt.mute, "No sound");
  app.add_flag("--verbose", opt.verbose, "Log every info line");
  app.add_flag("--fps", opt.fps, "Print the frame rate of the window run at the end");
  app.add_option("--frame-trace", opt.frame_trace,
                 "Write a line for every window frame to FILE: when it ended, its wall-clock and CPU milliseconds, "
                 "the render scale and what changed in it")
      ->type_name("FILE");
  app.add_flag("--no-vsync", opt.no_vsync, "Do not wait for the display between frames, nor cap them at 60 a second");
  app.add_flag("--show-volumes", opt.show_volumes, "Draw every trigger volume (green) and collider (orange) see-through; F3 toggles them");
  app.add_option("--size", opt.size, "Window size, WIDTHxHEIGHT")
      ->check([](const std::string& s) { return parse_size(s) ? std::string() : "expected WIDTHxHEIGHT, e.g. 1280x720"; });
  auto* autopilot = app.add_option("--autopilot", opt.autopilot_text, "Play level N (1..40) with the autopilot, headless (in the window with --fps or --screenshot); exit 0 when completed")
      ->type_name("N");
  app.add_flag("--night", opt.night, "With --autopilot: start the level by night")->needs(autopilot);
  app.add_option("--record", opt.record, "With --autopilot: write the run's replay to FILE")->type_name("FILE")->needs(autopilot);
  app.add_option("--replay", opt.replay,
                 "Play a replay FILE: in the window, or with --headless check that it ends as recorded (exit 0 the same, 1 it diverges)")
      ->type_name("FILE");
  app.footer(
      "Exit status: 0 success; 1 a script step or the autopilot's level failed; 2 usage error;\n"
      "3 a scene file was refused; 4 progress could not be saved; 5 another instance owns the data folder;\n"
      "6 a replay file was refused.\n"
      "See busline(6).");
}

/// The parsed options' values checked and converted; the usage error's exit code, if any.
std::optional<int> check_options(const CLI::App& app, Options& opt) {
  if (app.count("--frames")) {
    auto v = parse_whole(opt.frames_text, 0, kMaxFrames);
    if (!v)
      return usage_error("--frames: expected a whole number of frames from 0 to " + std::to_string(kMaxFrames) +
                         ", got \"" + opt.frames_text + "\"");
    opt.frames = *v;
  }
  if (app.count("--seconds")) {
    auto v = parse_seconds(opt.seconds_text, 0, kMaxSeconds);
    if (!v)
      return usage_error("--seconds: expected a number of seconds from 0 to " + std::to_string(static_cast<long long>(kMaxSeconds)) +
                         ", got \"" + opt.seconds_text + "\"");
    opt.seconds = *v;
  }
  if (app.count("--autopilot")) {
    auto v = parse_whole(opt.autopilot_text, 1, 40);
    if (!v) return usage_error("--autopilot: expected a level number from 1 to 40, got \"" + opt.autopilot_text + "\"");
    opt.autopilot = static_cast<int>(*v);
  }
  opt.size_given = app.count("--size") > 0;
  if (app.count("--lang") && busline::match_language(opt.lang).empty()) {
    std::string codes;
    for (const busline::Language& l : busline::languages()) codes += (codes.empty() ? "" : ", ") + l.code;
    return usage_error("--lang: expected one of " + codes + ", got \"" + opt.lang + "\"");
  }
  if (app.count("--scene") && opt.scene.empty()) return usage_error("--scene: expected a scene name, got \"\"");
  if (app.count("--script") && opt.script.empty()) return usage_error("--script: expected a file, got \"\"");
  if (app.count("--screenshot") && opt.screenshot.empty()) return usage_error("--screenshot: expected a file, got \"\"");

  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using busline::PrefsLock;
  using busline::PrefsStore;
  Options opt;
  CLI::App app{"Busline: drive a bus through forty levels"};
  add_options(app, opt);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here with 0; every real usage error is 2, whatever CLI11's own code.
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }
  if (std::optional<int> refused = check_options(app, opt)) return *refused;

  busline::set_log_quiet(!opt.verbose);
  if (app.count("--record") && opt.record.empty()) return usage_error("--record: expected a file, got \"\"");
  if (app.count("--replay")) {
    if (opt.replay.empty()) return usage_error("--replay: expected a file, got \"\"");
    // Played on a scratch save of its own: the player's data folder is not even opened. With a
    // display it plays in the window; headless (or without one) it is checked.
    busline::install_stop_handlers();
    busline::link_platform_components();
    if (!opt.headless && busline::SdlWindow::has_display()) return watch_replay_window(opt);
    return check_replay(opt.replay);
  }
  // An empty folder would quietly mean the player's real save (a script with an unset variable).
  if (app.count("--data-dir") && opt.data_dir.empty()) return usage_error("--data-dir: expected a folder, got \"\"");
  std::filesystem::path prefs_file;
  if (!opt.data_dir.empty()) {
    prefs_file = std::filesystem::path(opt.data_dir) / "prefs.txt";
  } else if (auto p = PrefsStore::default_path()) {
    prefs_file = *p;
  } else {
    return usage_error(
        "no folder for the saved progress: XDG_DATA_HOME and HOME are unset (or not absolute paths) and the "
        "account has no home directory; give one with --data-dir DIR");
  }
  // The lock sits beside the file the save really is; beside a link whose target's folder is
  // missing (a drive not mounted) it stays in the link's own folder, and no folder is created
  // for the target (the store then saves nothing).
  if (const std::filesystem::path target = PrefsStore::resolve(prefs_file); target != prefs_file) {
    std::error_code ec;
    if (std::filesystem::is_directory(target.parent_path(), ec)) prefs_file = target;
  }
  // The autopilot plays headless unless a window run is asked for (--fps, --frame-trace or --screenshot
  // without --headless).
  const bool autopilot_in_window = opt.autopilot > 0 && (opt.fps || !opt.frame_trace.empty() || !opt.screenshot.empty());
  const bool window_run = (opt.autopilot == 0 || autopilot_in_window) && !opt.headless && opt.script.empty() &&
                          busline::SdlWindow::has_display();

  // One owner per data folder: a second instance would overwrite the first one's progress with its
  // own older copy, so it does not start.
  PrefsLock lock(prefs_file);
  if (lock.status() == PrefsLock::Status::held_elsewhere) {
    const std::string text = lock.message() + ". Only one Busline can use its saved progress at a time; " +
                             "close the other one first (or give this one another --data-dir).";
    std::fprintf(stderr, "busline: %s\n", text.c_str());
    if (window_run) busline::show_error_box("Busline is already running", text);
    return kExitFolderInUse;
  }
  if (lock.status() == PrefsLock::Status::unavailable) {
    // Without the lock a second game could start on this folder and undo this one's progress.
    const std::string text = lock.message() + ". Busline does not start without it; check the folder's owner and "
                             "permissions (or give another --data-dir).";
    std::fprintf(stderr, "busline: %s\n", text.c_str());
    if (window_run) busline::show_error_box("Busline cannot lock its saved progress", text);
    return kExitFolderInUse;
  }

  if (lock.status() == PrefsLock::Status::no_folder)
    std::fprintf(stderr, "busline: warning: %s; progress cannot be saved\n", lock.message().c_str());

  busline::install_stop_handlers();
  PrefsStore store(prefs_file);
  if (lock.status() == PrefsLock::Status::owned) {
    store.guard_with(&lock);
    store.remove_stale_temp_files();
  }
  // Settings live apart from the progress (a --data-dir run keeps both in its folder; without a
  // config folder they sit beside the progress rather than under the current folder).
  std::filesystem::path settings_file =
      opt.data_dir.empty() ? busline::SettingsStore::default_path() : std::filesystem::path(opt.data_dir) / "settings.txt";
  if (settings_file.is_relative()) settings_file = prefs_file.parent_path() / "settings.txt";
  busline::SettingsStore settings(settings_file);
  busline::set_settings_store(&settings);
  // The language: --lang, else in a window the saved choice or the system's. Headless runs are
  // English whatever was saved, so scripts read the same texts everywhere; a choice made on the
  // settings screen during the run still applies at once.
  auto language_for = [window_run](const busline::Settings& s) {
    if (!s.language.empty()) return s.language;
    return window_run ? busline::system_language() : std::string("en");
  };
  busline::set_language(!opt.lang.empty() ? opt.lang : window_run ? language_for(settings.get()) : "en");
  settings.add_listener([language_for, last = settings.get().language](const busline::Settings& s) mutable {
    if (s.language == last) return;
    last = s.language;
    busline::set_language(language_for(s));
  });
  busline::link_platform_components();
  if (opt.autopilot > 0 && !window_run) return run_autopilot(opt.autopilot, opt.night, opt.record, store);
  // Scripted runs are headless by nature: their time is the fixed frame.
  if (window_run) return run_window(opt, store);
  if (!opt.headless && opt.script.empty())
    std::printf("busline: no display found; running a short headless demo instead\n");
  return run_headless(opt, store);
}
