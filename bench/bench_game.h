#pragma once
// The game as a benchmark runs it: the platform's components and Bullet physics, a save file of
// the benchmark's own, ads and web links that only record, and no window.
#include <filesystem>
#include <memory>

#include "engine/ads.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/url_opener.h"
#include "game/game_setup.h"
#include "game/progress/scene_names.h"
#include "platform/bullet_physics.h"
#include "platform/platform_components.h"

namespace busline {

struct BenchGame {
  /// `quiet_log`: info lines left out from the start, as the game runs without --verbose.
  explicit BenchGame(const std::filesystem::path& prefs_file, bool quiet_log = false) : store(prefs_file) {
    if (quiet_log) set_log_quiet(true);
    link_platform_components();
    EngineServices s;
    s.prefs = &store;
    s.ads = &ads;
    s.urls = &urls;
    s.make_physics = [](Scene&) { return std::make_unique<BulletPhysics>(); };
    engine = std::make_unique<Engine>(std::move(s), scene_directory(), scenes::catalogue());
  }

  PrefsStore store;
  RecordingAdService ads;
  LoggingUrlOpener urls;
  std::unique_ptr<Engine> engine;
};

}  // namespace busline
