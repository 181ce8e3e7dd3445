// Busline: a bus-driving game. Opens a window, or runs headless for tests and scripted runs.
#include <CLI/CLI.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/script_runner.h"
#include "game/game_setup.h"
#include "game/level/autopilot.h"
#include "game/level/gameplay.h"
#include "game/menus/levelselection.h"
#include "game/menus/modeselection.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"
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

struct Options {
  bool headless = false;
  long long frames = -1;
  double seconds = -1;
  std::string script;
  std::string scene = busline::scenes::Startup;
  std::string data_dir;
  std::string screenshot;
  bool mute = false;
  bool verbose = false;
  bool fps = false;
  std::string size = "1280x720";
  bool no_vsync = false;
  int autopilot = 0;
};

/// "1280x720" as a width and height of 64..16384 pixels.
std::optional<std::pair<int, int>> parse_size(const std::string& s) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x') return std::nullopt;
  if (w < 64 || h < 64 || w > 16384 || h > 16384) return std::nullopt;
  return std::pair{w, h};
}

/// Sanitizer builds: keeps the software GL driver mapped after its last context, so the leak
/// checker can name it (and skip it by the suppressions above) instead of failing on "unknown module".
void keep_gl_driver_loaded() {
#if defined(__SANITIZE_ADDRESS__)
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
#endif
}

/// What a run without a window needs: recording ads, a logging opener, Bullet physics.
struct HeadlessRuntime {
  busline::RecordingAdService ad_service;
  busline::LoggingUrlOpener opener;
  busline::Engine engine;

  explicit HeadlessRuntime(busline::PrefsStore& store)
      : engine(services(store), busline::scene_directory(), busline::scenes::catalogue()) {}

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

int run_headless(const Options& opt, busline::PrefsStore& store) {
  using namespace busline;
  HeadlessRuntime runtime(store);
  Engine& engine = runtime.engine;
  if (!engine.load_now(opt.scene)) return 2;
  int rc = 0;
  if (!opt.script.empty()) {
    ScriptRunner runner(engine);
    add_game_script_steps(runner);
    rc = runner.run_file(opt.script);
    if (rc != 0) std::fprintf(stderr, "%s\n", runner.failure().c_str());
  } else {
    long long frames = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long long>(opt.seconds * 60 + 0.5) : 600;
    for (long long i = 0; i < frames && !engine.quit_requested(); ++i) engine.frame();
  }
  store.flush();
  if (rc == 0 && engine.any_load_failed()) rc = 2;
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
  modeselection::clear_modes();
  bool* modes[4] = {&modeselection::m1, &modeselection::m2, &modeselection::m3, &modeselection::m4};
  *modes[(level - 1) / 10] = true;
  *levelselection::level_flag(level) = true;
  store.set_int(keys::Level, level);
}

/// Plays level `level` as the level selection starts it, with the autopilot at the wheel, until the
/// result screen: 0 when it was completed, 1 when it failed or ran out of time, 2 when it did not load.
int run_autopilot(int level, busline::PrefsStore& store) {
  using namespace busline;
  HeadlessRuntime runtime(store);
  Engine& engine = runtime.engine;
  start_level_flags(level, store);
  if (!engine.load_now(scenes::Gameplay)) return 2;
  const int32_t points_before = store.get_int(keys::Points);
  double seconds = 0;
  std::string why = drive_level(engine, 600, &seconds);
  // Let the result screen start (it pays the points and advances the level), then save.
  for (int i = 0; i < 3; ++i) engine.frame();
  store.flush();
  std::printf("level %d %s in %.1f s; Points %d -> %d; level key %d\n", level, why.empty() ? "completed" : "FAILED",
              seconds, points_before, store.get_int(keys::Points), store.get_int(keys::Level));
  if (!why.empty()) std::printf("%s\n", why.c_str());
  std::fflush(stdout);
  return why.empty() ? 0 : 1;
}

int run_window(const Options& opt, busline::PrefsStore& store) {
  using namespace busline;
  keep_gl_driver_loaded();
  DesktopOptions d;
  d.scene_dir = scene_directory();
  d.catalogue = scenes::catalogue();
  d.scene = opt.scene;
  d.frames = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long long>(opt.seconds * 60 + 0.5) : -1;
  d.screenshot = opt.screenshot;
  if (!d.screenshot.empty() && d.frames < 0) d.frames = 120;  // a screenshot needs a last frame
  d.mute = opt.mute;
  d.vsync = !opt.no_vsync;
  if (auto size = parse_size(opt.size)) std::tie(d.width, d.height) = *size;
  // --autopilot with a window: the level plays on screen until its result screen shows.
  std::unique_ptr<Autopilot> pilot;
  if (opt.autopilot > 0) {
    start_level_flags(opt.autopilot, store);
    d.scene = scenes::Gameplay;
    pilot = std::make_unique<Autopilot>();
    d.before_frame = [&pilot](Engine& engine) {
      if (engine.scene_name() == scenes::FailComplete) return false;
      pilot->step();
      return true;
    };
  }
  DesktopApp app(store, d);
  int rc = app.run();
  if (pilot && rc == 0 && !gameplay::complete) rc = 1;
  if (opt.verbose || opt.fps) {
    std::printf("busline: %lld frames in %.2f s, %.1f frames a second\n", app.stats().frames, app.stats().seconds,
                app.stats().fps());
    if (pilot)
      std::printf("busline: level %d %s; fps min %.1f median %.1f\n", opt.autopilot,
                  gameplay::complete ? "completed" : "not completed", app.stats().min_fps(), app.stats().median_fps());
  }
  std::fflush(stdout);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  CLI::App app{"Busline: drive a bus through forty levels"};
  app.set_version_flag("--version", std::string("busline ") + BUSLINE_VERSION);
  app.add_flag("--headless", opt.headless, "Run without a window or sound, at a fixed 1/60 s frame");
  app.add_option("--frames", opt.frames, "Frames to run, then quit (a window run then steps a fixed 1/60 s)")->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", opt.seconds, "Game seconds to run, then quit")->check(CLI::NonNegativeNumber);
  app.add_option("--script", opt.script, "Run a script of steps (headless)")->check(CLI::ExistingFile);
  app.add_option("--scene", opt.scene, "Scene to start with");
  app.add_option("--data-dir", opt.data_dir, "Folder of the saved progress");
  app.add_option("--screenshot", opt.screenshot, "Write a PNG of the last frame (window: after --frames N, default 120)");
  app.add_flag("--mute", opt.mute, "No sound");
  app.add_flag("--verbose", opt.verbose, "Log every info line");
  app.add_flag("--fps", opt.fps, "Print the frame rate of the window run at the end");
  app.add_flag("--no-vsync", opt.no_vsync, "Do not wait for the display between frames");
  app.add_option("--size", opt.size, "Window size, WIDTHxHEIGHT")
      ->check([](const std::string& s) { return parse_size(s) ? std::string() : "expected WIDTHxHEIGHT, e.g. 1280x720"; });
  app.add_option("--autopilot", opt.autopilot, "Play level N (1..40) with the autopilot, headless (in the window with --fps); exit 0 when completed")
      ->check(CLI::Range(1, 40));
  CLI11_PARSE(app, argc, argv);

  busline::set_log_quiet(!opt.verbose);
  std::filesystem::path prefs_file =
      opt.data_dir.empty() ? busline::PrefsStore::default_path() : std::filesystem::path(opt.data_dir) / "prefs.txt";
  busline::PrefsStore store(prefs_file);
  busline::link_platform_components();
  // The autopilot plays headless unless a window run was asked for (--fps or --screenshot without --headless).
  if (opt.autopilot > 0 && (opt.headless || !(opt.fps || !opt.screenshot.empty()) || !busline::SdlWindow::has_display()))
    return run_autopilot(opt.autopilot, store);
  // Scripted runs are headless by nature: their time is the fixed frame.
  if (!opt.headless && opt.script.empty()) {
    if (busline::SdlWindow::has_display()) return run_window(opt, store);
    std::printf("busline: no display found; running a short headless demo instead\n");
  }
  return run_headless(opt, store);
}
