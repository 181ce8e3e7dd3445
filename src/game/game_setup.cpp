#include "game/game_setup.h"

#include <cstdlib>
#include <string>

#include "engine/script_runner.h"
#include "game/level/autopilot.h"
#include "game/progress/process_flags.h"

namespace busline {

namespace {
/// Game seconds a `drive` step may take before it gives up on the level.
constexpr double kDriveTimeout = 600;
}  // namespace

std::filesystem::path scene_directory() {
  if (const char* dir = std::getenv("BUSLINE_ASSETS"); dir && *dir) return std::filesystem::path(dir) / "scenes";
  return std::filesystem::path(BUSLINE_ASSET_DIR) / "scenes";
}

void add_game_script_steps(ScriptRunner& runner) {
  runner.find_flag = [](std::string_view name) { return ProcessFlags::find(name); };
  // drive: the autopilot follows the level's route until the result screen shows.
  runner.add_step("drive", [](ScriptRunner& r, const std::vector<std::string>& args) -> std::string {
    if (!args.empty()) return "expected \"drive\" alone, got " + std::to_string(args.size()) + " arguments";
    return drive_level(r.engine(), kDriveTimeout);
  });
}

}  // namespace busline
