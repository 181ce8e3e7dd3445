// Process-wide flags of the level selection.
#include "game/menus/level_selection.h"
#include "game/progress/process_flags.h"

#include <string>

namespace busline {

bool LevelSelection::lvl1, LevelSelection::lvl2, LevelSelection::lvl3, LevelSelection::lvl4, LevelSelection::lvl5,
    LevelSelection::lvl6, LevelSelection::lvl7, LevelSelection::lvl8, LevelSelection::lvl9, LevelSelection::lvl10;
bool LevelSelection::lvl11, LevelSelection::lvl12, LevelSelection::lvl13, LevelSelection::lvl14,
    LevelSelection::lvl15, LevelSelection::lvl16, LevelSelection::lvl17, LevelSelection::lvl18,
    LevelSelection::lvl19, LevelSelection::lvl20;
bool LevelSelection::lvl21, LevelSelection::lvl22, LevelSelection::lvl23, LevelSelection::lvl24,
    LevelSelection::lvl25, LevelSelection::lvl26, LevelSelection::lvl27, LevelSelection::lvl28,
    LevelSelection::lvl29, LevelSelection::lvl30;
bool LevelSelection::lvl31, LevelSelection::lvl32, LevelSelection::lvl33, LevelSelection::lvl34,
    LevelSelection::lvl35, LevelSelection::lvl36, LevelSelection::lvl37, LevelSelection::lvl38,
    LevelSelection::lvl39, LevelSelection::lvl40;

bool* LevelSelection::level_flag(int n) {
  static bool* const flags[40] = {
      &lvl1,  &lvl2,  &lvl3,  &lvl4,  &lvl5,  &lvl6,  &lvl7,  &lvl8,  &lvl9,  &lvl10, &lvl11, &lvl12, &lvl13, &lvl14,
      &lvl15, &lvl16, &lvl17, &lvl18, &lvl19, &lvl20, &lvl21, &lvl22, &lvl23, &lvl24, &lvl25, &lvl26, &lvl27, &lvl28,
      &lvl29, &lvl30, &lvl31, &lvl32, &lvl33, &lvl34, &lvl35, &lvl36, &lvl37, &lvl38, &lvl39, &lvl40};
  return n >= 1 && n <= 40 ? flags[n - 1] : nullptr;
}

namespace {
const bool registered = [] {
  for (int n = 1; n <= 40; ++n) ProcessFlags::add("levelselection.lvl" + std::to_string(n), LevelSelection::level_flag(n));
  return true;
}();
}  // namespace

}  // namespace busline
