// Busline: a bus-driving game. Opens a window, or runs headless for tests and scripted runs.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/script_runner.h"
#include "game/game_setup.h"
#include "game/progress/scene_names.h"
#include "platform/bullet_physics.h"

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
};

int run_headless(const Options& opt, busline::PrefsStore& store) {
  using namespace busline;
  RecordingAdService ad_service;
  LoggingUrlOpener opener;
  EngineServices services;
  services.prefs = &store;
  services.ads = &ad_service;
  services.urls = &opener;
  services.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
  Engine engine(std::move(services), scene_directory(), scenes::catalogue());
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
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  CLI::App app{"Busline: drive a bus through forty levels"};
  app.set_version_flag("--version", std::string("busline ") + BUSLINE_VERSION);
  app.add_flag("--headless", opt.headless, "Run without a window or sound, at a fixed 1/60 s frame");
  app.add_option("--frames", opt.frames, "Frames to run headless, then quit")->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", opt.seconds, "Game seconds to run headless, then quit")->check(CLI::NonNegativeNumber);
  app.add_option("--script", opt.script, "Run a script of steps (headless)")->check(CLI::ExistingFile);
  app.add_option("--scene", opt.scene, "Scene to start with");
  app.add_option("--data-dir", opt.data_dir, "Folder of the saved progress");
  app.add_option("--screenshot", opt.screenshot, "Write a PNG of the last frame");
  app.add_flag("--mute", opt.mute, "No sound");
  app.add_flag("--verbose", opt.verbose, "Log every info line");
  CLI11_PARSE(app, argc, argv);

  busline::set_log_quiet(!opt.verbose);
  std::filesystem::path prefs_file =
      opt.data_dir.empty() ? busline::PrefsStore::default_path() : std::filesystem::path(opt.data_dir) / "prefs.txt";
  busline::PrefsStore store(prefs_file);
  if (!opt.headless) {
    std::printf("busline: no window support in this build yet; running a short headless demo instead\n");
  }
  return run_headless(opt, store);
}
