#include "game/game_setup.h"

#include <cstdlib>
#include <string>

#include "engine/asset_paths.h"
#include "engine/script_runner.h"
#include "game/level/autopilot.h"
#include "game/progress/process_flags.h"

namespace busline {

namespace {
/// Game seconds a `drive` step may take before it gives up on the level.
constexpr double kDriveTimeout = 600;
}  // namespace

std::filesystem::path scene_directory() { return asset_dir() / "scenes"; }

void add_game_script_steps(ScriptRunner& runner) {
  runner.find_flag = [](std::string_view name) { return ProcessFlags::find(name); };
  // drive: the autopilot follows the level's route until the result screen shows.
  // drive SECONDS: the same for at most that many game seconds, still on the road after them is fine.
  runner.add_step("drive", [](ScriptRunner& r, const std::vector<std::string>& args) -> std::string {
    if (args.size() > 1) return "expected \"drive [SECONDS]\", got " + std::to_string(args.size()) + " arguments";
    if (args.empty()) return drive_level(r.engine(), kDriveTimeout);
    char* end = nullptr;
    const double limit = std::strtod(args[0].c_str(), &end);
    if (end == args[0].c_str() || *end != '\0' || limit <= 0) return "expected a number of seconds, got " + args[0];
    std::string why = drive_level(r.engine(), limit);
    return why.find("still running") != std::string::npos ? std::string() : why;
  });
}

}  // namespace busline
