#include "game/game_setup.h"

#include <cstdlib>

#include "engine/script_runner.h"
#include "game/progress/process_flags.h"

namespace busline {

std::filesystem::path scene_directory() {
  if (const char* dir = std::getenv("BUSLINE_ASSETS"); dir && *dir) return std::filesystem::path(dir) / "scenes";
  return std::filesystem::path(BUSLINE_ASSET_DIR) / "scenes";
}

void add_game_script_steps(ScriptRunner& runner) {
  runner.find_flag = [](std::string_view name) { return ProcessFlags::find(name); };
}

}  // namespace busline
