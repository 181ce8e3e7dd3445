// Process-wide flags of the level selection.
#include "game/menus/level_selection.h"
#include "game/progress/process_flags.h"

#include <string>

namespace busline {

// Value-initialised to false, so no level counts as chosen at program start.
std::array<bool, 40> LevelSelection::chosen{};

bool* LevelSelection::level_flag(int n) { return n >= 1 && n <= 40 ? &chosen[static_cast<size_t>(n - 1)] : nullptr; }

namespace {
// Registers the flags during static initialisation; the loop stays within 1 to 40, so level_flag()
// never yields nullptr here.
const bool registered = [] {
  for (int n = 1; n <= 40; ++n) ProcessFlags::add("levelselection.lvl" + std::to_string(n), LevelSelection::level_flag(n));
  return true;
}();
}  // namespace

}  // namespace busline
