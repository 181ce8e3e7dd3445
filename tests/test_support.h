#pragma once
// Shared fixture for tests that run the engine headless on the game's scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/prefs_store.h"
#include "engine/script_runner.h"
#include "game/game_setup.h"
#include "game/level/level_controller.h"
#include "game/menus/level_selection.h"
#include "game/progress/process_flags.h"
#include "game/progress/saved_keys.h"
#include "game/progress/scene_names.h"

namespace busline::testing {

/// A fresh temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("busline-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// An engine over the real scene files with a fresh save and fresh process-wide flags.
class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessFlags::reset_all();
    LevelController::instance = {};
    store = std::make_unique<PrefsStore>(dir.path() / "prefs.txt");
    restart_engine(base_services());
  }
  /// The fixture's store, ads and link opener; a test adds physics or audio before restarting.
  EngineServices base_services() {
    EngineServices s;
    s.prefs = store.get();
    s.ads = &ad_service;
    s.urls = &opener;
    return s;
  }
  /// Drops the engine (and its scene) and starts a fresh one on `s`.
  void restart_engine(EngineServices s) {
    engine.reset();
    engine = std::make_unique<Engine>(std::move(s), scene_directory(), scenes::catalogue());
  }
  void TearDown() override {
    engine.reset();
    ProcessFlags::reset_all();
    LevelController::instance = {};
  }

  /// Loads a scene as the start of a run would, with its awakes and starts done.
  void load(const std::string& name) { ASSERT_TRUE(engine->load_now(name)) << errors(); }
  /// Loads the driving scene on level `n` as the level selection starts it (its flag and key).
  void load_level(int n) {
    *LevelSelection::level_flag(n) = true;
    store->set_int(keys::Level, n);
    load(scenes::Gameplay);
  }
  /// Builds a scene from inline JSON.
  void load_json(const std::string& name, const std::string& json) {
    ASSERT_TRUE(engine->load_text(name, json)) << errors();
  }
  std::string errors() const {
    std::string s;
    for (auto& e : engine->load_errors()) s += e + "\n";
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  /// Runs frames until `seconds` of game time have passed.
  void wait(double seconds) { engine->run_for(seconds); }
  GameObject* find(const std::string& path) const { return engine->scene().find(path); }
  bool shown(const std::string& path) const {
    GameObject* o = find(path);
    return o && o->active_in_hierarchy();
  }
  /// Runs a script inline; returns "" when it passed, else the failure.
  std::string script(const std::string& text) {
    ScriptRunner runner(*engine);
    add_game_script_steps(runner);
    return runner.run_text(text, "inline") == 0 ? std::string() : runner.failure();
  }

  TempDir dir;
  std::unique_ptr<PrefsStore> store;
  RecordingAdService ad_service;
  LoggingUrlOpener opener;
  std::unique_ptr<Engine> engine;
};

}  // namespace busline::testing
