// Process-wide fields of the level controller.
#include "game/level/level_controller.h"
#include "game/progress/process_flags.h"

namespace busline {

CompRef<LevelController> LevelController::instance;
bool LevelController::fail = false;
bool LevelController::complete = false;
bool LevelController::mode_end_reached = false;
// `fail_at_boundary` writes this only while `fail` is still false, so the first boundary touched
// keeps its reason.
std::string LevelController::fail_reason;

namespace {
// Exists for its initializer, which runs once during static initialization and hands over the
// addresses of the three bool flags.
const bool registered = [] {
  ProcessFlags::add("gameplay.fail", &LevelController::fail);
  ProcessFlags::add("gameplay.complete", &LevelController::complete);
  ProcessFlags::add("gameplay.ml1", &LevelController::mode_end_reached);
  return true;
}();
}  // namespace

}  // namespace busline
