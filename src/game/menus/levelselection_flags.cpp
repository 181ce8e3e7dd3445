// Process-wide flags of the level selection.
#include "game/menus/levelselection.h"
#include "game/progress/process_flags.h"

#include <string>

namespace busline {

// These statics have no initialiser, so they are zero-initialised and start out false.
bool levelselection::lvl1, levelselection::lvl2, levelselection::lvl3, levelselection::lvl4, levelselection::lvl5,
    levelselection::lvl6, levelselection::lvl7, levelselection::lvl8, levelselection::lvl9, levelselection::lvl10;
bool levelselection::lvl11, levelselection::lvl12, levelselection::lvl13, levelselection::lvl14,
    levelselection::lvl15, levelselection::lvl16, levelselection::lvl17, levelselection::lvl18,
    levelselection::lvl19, levelselection::lvl20;
bool levelselection::lvl21, levelselection::lvl22, levelselection::lvl23, levelselection::lvl24,
    levelselection::lvl25, levelselection::lvl26, levelselection::lvl27, levelselection::lvl28,
    levelselection::lvl29, levelselection::lvl30;
bool levelselection::lvl31, levelselection::lvl32, levelselection::lvl33, levelselection::lvl34,
    levelselection::lvl35, levelselection::lvl36, levelselection::lvl37, levelselection::lvl38,
    levelselection::lvl39, levelselection::lvl40;

// Maps a level number to its separately named flag, so callers can loop or index by number. The
// pointer refers to the static itself, so writing through it changes the shared flag.
bool* levelselection::level_flag(int n) {
  // Entry n - 1 belongs to level n: level_flag(15) returns entry 14, &lvl15. The order of this
  // list is therefore essential.
  static bool* const flags[40] = {
      &lvl1,  &lvl2,  &lvl3,  &lvl4,  &lvl5,  &lvl6,  &lvl7,  &lvl8,  &lvl9,  &lvl10, &lvl11, &lvl12, &lvl13, &lvl14,
      &lvl15, &lvl16, &lvl17, &lvl18, &lvl19, &lvl20, &lvl21, &lvl22, &lvl23, &lvl24, &lvl25, &lvl26, &lvl27, &lvl28,
      &lvl29, &lvl30, &lvl31, &lvl32, &lvl33, &lvl34, &lvl35, &lvl36, &lvl37, &lvl38, &lvl39, &lvl40};
  // The range test guards the index; 0 and 41 both give nullptr.
  return n >= 1 && n <= 40 ? flags[n - 1] : nullptr;
}

namespace {
// The initialiser runs the loop during static initialisation, pairing for example
// "levelselection.lvl7" with the address of lvl7.
const bool registered = [] {
  for (int n = 1; n <= 40; ++n) ProcessFlags::add("levelselection.lvl" + std::to_string(n), levelselection::level_flag(n));
  return true;
}();
}  // namespace

}  // namespace busline
